// The document area's commands with real document windows: rows, columns,
// second views, closing in a split area, floating windows, and the status
// bar's encoding menu.

#include "DocumentsFixture.h"

#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"
#include "shell/layout/docklayout.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/statuspanes.h"
#include "shell/smallwindows/frmFloating.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

class Arrangement : public WithDocuments {
protected:
    void TearDown() override
    {
        // The layout settings are global. Left as they are, a floating window of one test would
        // still be in the list when the next one counts them.
        LayoutSettings() = {};
        WithDocuments::TearDown();
    }
    // Triggers the real action, so a test goes through the same handler as a menu click.
    void run(const char *Command) { TDataActions::Instance()->Action(Command)->trigger(); }
    TDocumentArea *area() const { return window->DockSite; }
    // The documents of each zone of the space zone.
    QList<QList<QWidget *>> zones() const
    {
        QList<QList<QWidget *>> out;
        for (QWidget *zone : area()->Zones()) {
            QList<QWidget *> docs;
            ChildFormManager().ListFormsByTabOrder(docs, zone);
            out << docs;
        }
        return out;
    }
};

TEST_F(Arrangement, RowsAndColumnsFollowTheNumberOfOpenDocuments)
{
    auto *a = open("a.css", "a {}\n");
    // With a single document there is nothing to arrange: the area stays whole and the user gets a
    // message in the status bar instead.
    run("ActTabColumns3");
    EXPECT_FALSE(area()->IsSplit());
    EXPECT_EQ(GetStatusMessage(), "Layout options can be only used if multiple tabs are open.");

    auto *b = open("b.css", "b {}\n");
    // Three columns are asked for, but two documents fill only two, and no empty zone is made.
    run("ActTabColumns3");
    // Orientation is meant as in a Qt splitter: horizontal puts the zones side by side as columns,
    // vertical stacks them as rows.
    EXPECT_EQ(area()->SplitOrientation(), Qt::Horizontal);
    EXPECT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {b}}));

    run("ActTabRows2");
    EXPECT_EQ(area()->SplitOrientation(), Qt::Vertical);
    ASSERT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {b}}));
    // A document opened now joins the active one's row; asking for two rows
    // again only evens them out.
    auto *c = open("c.css", "c {}\n");
    EXPECT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {b, c}}));
    run("ActTabRows2");
    EXPECT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {b, c}}));

    run("ActTabReset");
    EXPECT_FALSE(area()->IsSplit());
    // Resetting joins the zones in their order, {a} and {b, c} giving a, b, c, and the active
    // document stays active.
    EXPECT_EQ(zones(), (QList<QList<QWidget *>>{{a, b, c}}));
    EXPECT_EQ(area()->CurrentDocument(), c);
}

TEST_F(Arrangement, ASideBySideViewShowsAndEditsTheSameDocument)
{
    auto *a = open("a.css", "a {}\n");
    run("ActTabSplitVertically");
    ASSERT_EQ(ChildFormManager().FormCount(), 2);
    auto *view = dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    // Splitting has to open a second window on the document, not move the first, and that new
    // window becomes the active one.
    ASSERT_TRUE(view && view != a);
    EXPECT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {view}}));
    EXPECT_EQ(area()->SplitOrientation(), Qt::Horizontal);
    view->Editor->KeyPressChar('x');
    // Typed in the view but read from the first window: both must work on one text, not on copies.
    EXPECT_TRUE(a->TextWithBreaks().startsWith("xa {}"));
    EXPECT_EQ(view->FName, a->FName);
    // The text lives on in the other view once one is closed.
    ASSERT_TRUE(window->CloseDocumentWindow(view));
    // Qt destroys a window closed with deleteLater only when its event loop gets to it. No loop
    // runs here, so the pending deletions are sent by hand, and the checks below see the state
    // after the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildFormManager().FormCount(), 1);
    EXPECT_TRUE(a->TextWithBreaks().startsWith("xa {}"));
    a->Editor->KeyPressChar('y');
    // The caret of the first window moved along when the view typed "x" before it, from 0 to 1.
    // Had it stayed at 0, the text would now begin with "yxa".
    EXPECT_TRUE(a->TextWithBreaks().startsWith("xya {}"));
}

TEST_F(Arrangement, ClosingTheLastTabOfAZoneShowsTheDocumentBesideIt)
{
    auto *a = open("a.css", "a {}\n");
    auto *b = open("b.css", "b {}\n");
    run("ActTabColumns2");
    ASSERT_EQ(zones(), (QList<QList<QWidget *>>{{a}, {b}}));
    ASSERT_EQ(ChildFormManager().ActiveChild(), b);
    // Sends the signal that a tab's close button gives. The index counts within the group, and b
    // is alone in its group, so it is 0.
    emit area()->GroupOf(b)->tabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(area()->IsSplit());
    EXPECT_EQ(ChildFormManager().ActiveChild(), a);
}

TEST_F(Arrangement, AFloatingWindowTakesADocumentAndIsReusedOnceEmpty)
{
    auto *a = open("a.css", "a {}\n");
    auto *b = open("b.css", "b {}\n");
    TfmFloating *form = FloatDocument(b, QPoint(200, 200));
    ASSERT_TRUE(form);
    EXPECT_EQ(ChildFormManager().GetDocumentTopForm(b), form);
    EXPECT_EQ(form->ActiveChildOfForm, b);
    // Each top window keeps an active document of its own: the floating one has b, and the main
    // window falls back to a.
    EXPECT_EQ(window->ActiveChildOfForm, a);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Corvane 2025 - [" + b->FCaption + "]");

    // Back in the main window, the empty floating window steps aside...
    area()->MoveDocument(b, area()->FirstTabGroup());
    EXPECT_TRUE(form->isHidden());
    // ...and is the one the next document floats in.
    EXPECT_EQ(FloatDocument(a, QPoint(100, 100)), form);
    // Two documents have floated by now, but the second took over the hidden window, so the list
    // still holds one.
    EXPECT_EQ(LayoutSettings().FFloatingForms.size(), 1);
}

TEST_F(Arrangement, TheEncodingMenuShowsAndChangesTheDocumentsEncoding)
{
    // The two bytes are an accented letter in UTF-8, and the file has no byte order mark. That is
    // the case the menu calls cmdEncUtf8NoBom and the pane shows as "UTF-8 *".
    auto *doc = open("plain.css", "a { content: \"\xc3\xa9\"; }\n");
    // The ticks are set when the menu is about to open, so this has to run again after each change
    // before they are read.
    EncodingPopupPopup(*window);
    auto item = [this](const char *Name) {
        return window->EncodingPopup->findChild<QAction *>(Name);
    };
    EXPECT_TRUE(item("cmdEncUtf8NoBom")->isChecked());
    EXPECT_FALSE(item("cmdEncUtf8")->isChecked());
    EXPECT_EQ(window->StatusPanelEncoding->text(), "UTF-8 *");

    item("cmdEncUcs2")->trigger();
    EXPECT_EQ(doc->TextEncoding, foundation::TEncoding::Unicode());
    EXPECT_EQ(window->StatusPanelEncoding->text(), "UTF-16");
    EncodingPopupPopup(*window);
    // For UTF-16 none of these four entries is ticked, not even the one just triggered. The pane's
    // text is what shows the encoding.
    for (const char *name : {"cmdEncAnsi", "cmdEncUtf8", "cmdEncUtf8NoBom", "cmdEncUcs2"})
        EXPECT_FALSE(item(name)->isChecked()) << name;

    item("cmdEncAnsi")->trigger();
    EncodingPopupPopup(*window);
    EXPECT_TRUE(item("cmdEncAnsi")->isChecked());
    EXPECT_EQ(window->StatusPanelEncoding->text(), "ANSI");
}

TEST_F(Arrangement, ThePositionAndEncodingPanesActOnlyWithADocument)
{
    QStringList gotoCalls;
    Hooks().Search.GotoAnything = [&](const QString &Prefill) { gotoCalls << Prefill; };
    auto click = [](QLabel *Pane) {
        // The panes answer to the release of the button, so no press is needed. The button is
        // already up at that moment, hence NoButton for those still held.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), Pane->mapToGlobal(QPoint(2, 2)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Pane, &up);
    };
    click(window->StatusPanelPosition);
    // No document is open yet, so the click must not reach the search hook.
    EXPECT_TRUE(gotoCalls.isEmpty());
    open("a.css", "a {}\n");
    click(window->StatusPanelPosition);
    // The colon is the text that the search box is opened with.
    EXPECT_EQ(gotoCalls, QStringList{":"});
}
