// A designer's session on a one-page site, in the whole program: typing in the
// page and its style sheet, the window's title, ending and starting again.
// Keys reach the program through the main window, as the desktop sends them.

#include "SiteProgram.h"

#include "documents/completion/complists.h"
#include "editor/EasyPopup.h"
#include "foundation/constants.h"
#include "shell/startup/startup.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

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

// The list comes up a pause after the key that asks for it, at the place that
// key was typed, and then follows the word typed on: the selection tracks the
// letters and the list stays open. A letter typed during the pause asks for
// itself, from where it was typed, and a letter asks for no list.
TEST_F(SiteSession, CompletionComesAfterThePauseAndFollowsTheWord)
{
    foundation::Options.Settings.AutoCompleteDelay = 400;
    struct Case {
        const char *What;
        bool Page;
        int Column, Line;
        const char *Trigger, *Word, *Selected;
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
        type(QString::fromUtf8(c.Trigger), 80);
        ASSERT_TRUE(waitFor([f] { return f->Editor->PopupWindowVisible(); }))
            << "no list after " << c.Trigger << " in "
            << lineOf(f, f->Editor->CurrentPosition().y()).toStdString();
        type(QString::fromUtf8(c.Word), 80);
        EXPECT_TRUE(f->Editor->PopupWindowVisible());
        // Class names show the file they come from after their name.
        EXPECT_TRUE(selectedEntry(f).remove("| ").startsWith(c.Selected))
            << selectedEntry(f).toStdString();
        press(Qt::Key_Escape);
        while (f->Editor->CanUndo())
            f->Editor->Undo();
    }

    // A letter typed before the pause has run out takes the request over:
    // the trigger's list never comes, and the letter's request is where the
    // letter was typed.
    documents::TChildForm *f = open(page);
    caretAt(f, 0, 9);
    type("<d", 80);
    QTest::qWait(900);
    EXPECT_FALSE(f->Editor->PopupWindowVisible());
    EXPECT_EQ(f->Editor->AutoCompletePos(), QPoint(2, 9));
    while (f->Editor->CanUndo())
        f->Editor->Undo();

    // An open list stays open while the word goes on, and Enter takes its entry.
    caretAt(f, 0, 9);
    type("<");
    ASSERT_TRUE(waitFor([f] { return f->Editor->PopupWindowVisible(); }));
    type("sp", 80);
    EXPECT_TRUE(f->Editor->PopupWindowVisible());
    EXPECT_EQ(selectedEntry(f), "span");
    press(Qt::Key_Return);
    EXPECT_TRUE(lineOf(f, 9).startsWith("<span")) << lineOf(f, 9).toStdString();
}

// A real keyboard sends Shift as a key of its own before the quote of
// class=" or a capital letter: the modifier alone must not end the request
// the typist's keys are keeping alive.
TEST_F(SiteSession, KeysTypedWithShiftKeepTheListComing)
{
    foundation::Options.Settings.AutoCompleteDelay = 400;
    // Shift goes down and up as a key of its own around the character.
    const auto typeShifted = [this](QChar ch) {
        QWindow *w = targetWindow();
        if (!w)
            return false;
        const Qt::Key key = ch == u'"'   ? Qt::Key_QuoteDbl
                            : ch == u'<' ? Qt::Key_Less
                                         : Qt::Key(ch.unicode());
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_Shift, QString(), Qt::NoModifier);
        QTest::qWait(30);
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::ShiftModifier);
        QTest::qWait(30);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_Shift, QString(), Qt::ShiftModifier);
        QTest::qWait(30);
        return true;
    };
    struct Case {
        const char *What;
        const char *Plain, *Shifted, *Offered, *ThenShifted, *Selected;
    };
    const Case cases[] = {
        {"class names after class=\" with a shifted quote", "<p class=", "\"", "lead", "", ""},
        {"a tag name typed in capitals", "", "<", "div", "DI", "div"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        documents::TChildForm *f = open(page);
        ASSERT_TRUE(f);
        caretAt(f, 0, 9);
        type(QString::fromUtf8(c.Plain), 80);
        for (QChar ch : QString::fromUtf8(c.Shifted))
            ASSERT_TRUE(typeShifted(ch));
        ASSERT_TRUE(waitFor([f] { return f->Editor->PopupWindowVisible(); }))
            << "no list in " << lineOf(f, f->Editor->CurrentPosition().y()).toStdString();
        QStringList offered;
        for (const QString &item : f->Editor->PopupWindow().Strings())
            offered << documents::PlainItemText(item).remove("| ").section(u' ', 0, 0);
        EXPECT_TRUE(offered.contains(c.Offered)) << offered.join(", ").toStdString();
        // Capitals typed into the open list keep it open and move its selection.
        for (QChar ch : QString::fromUtf8(c.ThenShifted))
            ASSERT_TRUE(typeShifted(ch));
        if (*c.ThenShifted) {
            EXPECT_TRUE(f->Editor->PopupWindowVisible());
            EXPECT_TRUE(selectedEntry(f).startsWith(c.Selected, Qt::CaseInsensitive))
                << selectedEntry(f).toStdString();
        }
        press(Qt::Key_Escape);
        while (f->Editor->CanUndo())
            f->Editor->Undo();
    }
}

// A new rule takes the sheet's own indent unit, and Enter after a
// declaration, or on the empty line the brace opened, keeps the indent,
// however the sheet indents.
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

        // The brace already opened the rule on a line of its own; the Enter
        // a typist presses there out of habit keeps the indent.
        press(Qt::Key_Down);
        press(Qt::Key_End);
        press(Qt::Key_Return);
        type(".y {", 40);
        press(Qt::Key_Return);
        type("left: 0;", 40);
        press(Qt::Key_Escape);
        const int here = f->Editor->CurrentPosition().y();
        EXPECT_EQ(lineOf(f, here), unit + "left: 0;");
        EXPECT_EQ(lineOf(f, here + 1), "}");
    }
    EXPECT_TRUE(dialogsClosed.isEmpty()) << dialogsClosed.join(", ").toStdString();
}

// The title the desktop shows, read from the window as other programs of the
// desktop (a task bar, a window list) read it: the program's name once, then
// the document. Toolkits append an application's display name to every title
// unless told otherwise; run in a process of its own on a private X display.
// The size pane counts what a save writes: a page with LF breaks shows its
// file's size (not two characters for every break), and after a key and a
// save the pane and the file agree.
TEST_F(SiteSession, TheSizePaneShowsWhatASaveWrites)
{
    foundation::Options.Files.TextFormat = 1; // LF, as the page on disk
    const qint64 bytes = QFileInfo(page).size();
    documents::TChildForm *f = open(page);
    ASSERT_TRUE(f);
    const auto shown = [&] { return window->StatusPanelSize->text().toStdString(); };
    const auto size = [](qint64 Bytes) { return std::to_string(Bytes) + " bytes"; };
    EXPECT_EQ(shown(), size(bytes));
    caretAt(f, 0, 9);
    type("x");
    EXPECT_EQ(shown(), size(bytes + 1));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !f->IsModified(); }));
    EXPECT_EQ(QFileInfo(page).size(), bytes + 1);
    EXPECT_EQ(shown(), size(bytes + 1));
}

TEST_F(SiteSession, TheDesktopShowsTheProgramsNameOnceInTheTitle)
{
    if (qEnvironmentVariable("CORVANE_X11_TITLE_CHILD") != "1")
        GTEST_SKIP() << "runs inside the X11 title test";
    // As the program's start does, before any window exists.
    shell::SetApplicationIdentity();
    documents::TChildForm *f = open(sheet);
    ASSERT_TRUE(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString expected = QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1 - [%2]\"")
                                 .arg(QString::fromLatin1(shell::kApplicationTitle), sheet);
    QString seen;
    // The window manager protocol reads the title a moment after it changed.
    waitFor([&] {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
        xprop.waitForFinished(5000);
        seen = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        return seen == expected;
    });
    EXPECT_EQ(seen.toStdString(), expected.toStdString());
}

TEST(SiteOnX11, TheDesktopShowsTheProgramsNameOnceInTheTitle)
{
    for (const char *program : {"Xvfb", "xprop"})
        ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
            << program << " is missing (tools/packages.txt installs it)";
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "SiteSession.TheDesktopShowsTheProgramsNameOnceInTheTitle", "CORVANE_X11_TITLE_CHILD");
    ASSERT_TRUE(run.Started) << "no X display could be started";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

} // namespace
