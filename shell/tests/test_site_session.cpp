// A designer's session on a one-page site, in the whole program: typing in the
// page and its style sheet, the window's title, ending and starting again.
// Keys reach the program through the main window, as the desktop sends them.

#include "SiteProgram.h"

#include "documents/completion/complists.h"
#include "editor/EasyPopup.h"
#include "foundation/constants.h"

namespace {

class SiteSession : public SiteProgram {
protected:
    // The entry the open list has selected, as the user reads it.
    static QString selectedEntry(documents::TChildForm *F)
    {
        if (!F->Editor->PopupWindowVisible())
            return QString();
        const int i = F->Editor->PopupListBox()->GetSelectedIndex();
        const QStringList items = F->Editor->PopupWindow().Strings();
        return i >= 0 && i < items.size() ? documents::PlainItemText(items.at(i)).trimmed()
                                          : QString();
    }
};

// Typing on after a trigger key waits again and keeps the request: the list
// comes up on what was typed, however briskly, and stays open while the
// word goes on, its selection following the letters.
TEST_F(SiteSession, CompletionFollowsTheTypistInsteadOfGivingUp)
{
    // A pause well above the gaps between the keys below.
    foundation::Options.Settings.AutoCompleteDelay = 400;
    struct Case {
        const char *What;
        bool Page;
        int Column, Line;
        const char *Before, *Word, *Selected;
    };
    const Case cases[] = {
        {"a tag name after <", true, 0, 9, "<", "di", "div"},
        {"a property after Enter in a rule", false, 14, 4, "\n", "colo", "color"},
        {"a class name after class=\"", true, 0, 9, "<p class=\"", "le", "lead"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        documents::TChildForm *f = open(c.Page ? page : sheet);
        ASSERT_TRUE(f);
        caretAt(f, c.Column, c.Line);
        type(QString::fromUtf8(c.Before), 80);
        // A typist's pace: every key comes before the pause runs out.
        type(QString::fromUtf8(c.Word), 80);
        ASSERT_TRUE(waitFor([f] { return f->Editor->PopupWindowVisible(); }))
            << "no list after " << c.Before << c.Word << " in "
            << lineOf(f, f->Editor->CurrentPosition().y()).toStdString();
        // Class names show the file they come from after their name.
        EXPECT_TRUE(selectedEntry(f).remove("| ").startsWith(c.Selected))
            << selectedEntry(f).toStdString();
        press(Qt::Key_Escape);
        f->Editor->Undo();
        f->Editor->Undo();
    }

    // An open list stays open while the word goes on, and follows it.
    documents::TChildForm *f = open(page);
    caretAt(f, 0, 9);
    type("<");
    ASSERT_TRUE(waitFor([f] { return f->Editor->PopupWindowVisible(); }));
    type("sp", 80);
    EXPECT_TRUE(f->Editor->PopupWindowVisible());
    EXPECT_EQ(selectedEntry(f), "span");
    press(Qt::Key_Return);
    EXPECT_TRUE(lineOf(f, 9).startsWith("<span")) << lineOf(f, 9).toStdString();
}

// A new rule takes the sheet's own indent unit, and Enter after a
// declaration keeps the declaration's indent, however the sheet indents.
TEST_F(SiteSession, RulesTypedIntoASheetKeepItsIndentation)
{
    foundation::Options.Settings.AutoCompleteDelay = 200;
    struct Case {
        const char *What, *Sheet, *Unit;
    };
    const Case cases[] = {
        {"two blanks", ".a {\n  color: red;\n}\n.b {\n  margin: 0;\n  padding: 0;\n}\n", "  "},
        {"tabs", ".a {\n\tcolor: red;\n}\n", "\t"},
        {"four blanks", ".a {\n    color: red;\n}\n", "    "},
        {"nothing indented yet", ".a {}\n", "    "},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = writeFile(QString("site/css/s%1.css").arg(++n), c.Sheet);
        documents::TChildForm *f = open(file);
        ASSERT_TRUE(f);
        const int last = f->Editor->Lines()->Count() - 1;
        caretAt(f, 0, last);
        // Brisk typing, and typing that lets the lists come up on the way.
        type(".x {", 40);
        type("color: red;", 40);
        press(Qt::Key_Return);
        type("margin: 0;", 250);
        press(Qt::Key_Escape);
        press(Qt::Key_Return);
        type("top: 0;", 40);
        const QString unit = QString::fromUtf8(c.Unit);
        EXPECT_EQ(lineOf(f, last + 1), unit + "color: red;");
        EXPECT_EQ(lineOf(f, last + 2), unit + "margin: 0;");
        EXPECT_EQ(lineOf(f, last + 3), unit + "top: 0;");
        EXPECT_EQ(lineOf(f, last + 4), "}");
    }
    EXPECT_TRUE(dialogsClosed.isEmpty()) << dialogsClosed.join(", ").toStdString();
}

} // namespace
