/*
 * Checks the shared list of open document windows behind ChildFormManager and how it stays in step
 * with the dock sites of the main window and of a floating window. Fake documents enter the list
 * when constructed and are docked afterwards. Making one active sets ActiveChildOfForm of the
 * window that holds it, and closing it clears that again. Tab moves are mirrored in the list's
 * order.
 */
#include "ShellFixture.h"

#include "shell/mainwindow/docarea.h"
#include "shell/smallwindows/frmFloating.h"

#include <QTabBar>

using namespace shell;

class WindowList : public ShellFixture {};

TEST_F(WindowList, AddsOnceAndForgetsTheActiveWindowWhenItLeaves)
{
    TMirovel w;
    FakeDocument a("/a.css", nullptr), b("/b.css", nullptr);
    ChildFormManager().AddForm(&a); // listed by its construction already
    EXPECT_EQ(ChildFormManager().FormCount(), 2);
    w.DockDocumentWindow(&a, "a.css", "", true);
    w.DockDocumentWindow(&b, "b.css", "", true);
    ChildFormManager().SetActiveChild(&b);
    EXPECT_EQ(ChildFormManager().ActiveChildIndex(), 1);
    EXPECT_EQ(w.ActiveChildOfForm, &b);
    ChildFormManager().CloseForm(&b);
    EXPECT_EQ(ChildFormManager().ActiveChild(), nullptr);
    EXPECT_EQ(w.ActiveChildOfForm, nullptr);
    EXPECT_EQ(ChildFormManager().Children(), QList<QWidget *>{&a});
    // a lives on the stack and is destroyed before w, so it has to leave the dock site first.
    w.DockSite->RemoveDocument(&a);
}

TEST_F(WindowList, FollowsTheTabOrderAsTabsMove)
{
    TMirovel w;
    QList<FakeDocument *> docs;
    for (const char *name : {"/1.css", "/2.css", "/3.css"}) {
        docs << new FakeDocument(name, nullptr);
        w.DockDocumentWindow(docs.last(), name, name, true);
    }
    QTabBar *bar = w.DockSite->FirstTabGroup()->tabBar();
    // Moving tab 0 to index 2 turns 1, 2, 3 into 2, 3, 1.
    bar->moveTab(0, 2);
    EXPECT_EQ(ChildFormManager().Children(), (QList<QWidget *>{docs[1], docs[2], docs[0]}));
    bar->moveTab(2, 0);
    EXPECT_EQ(ChildFormManager().Children(), (QList<QWidget *>{docs[0], docs[1], docs[2]}));
}

TEST_F(WindowList, AFloatingWindowKeepsItsOwnActiveDocumentAndItsCloseCanBeRefused)
{
    TMirovel w;
    TfmFloating floating;
    QStringList log;
    auto *a = new FakeDocument("/a.css", &log, true);
    auto *b = new FakeDocument("/b.css", &log, true);
    floating.FloatDockSite->DockDocument(a, "a.css", "", true);
    floating.FloatDockSite->DockDocument(b, "b.css", "", true);
    ChildFormManager().SetActiveChild(a);
    EXPECT_EQ(floating.ActiveChildOfForm, a);
    EXPECT_EQ(w.ActiveChildOfForm, nullptr);
    EXPECT_EQ(ChildFormManager().GetDocumentTopForm(a), &floating);

    // The user keeps the first document: the window stays open.
    a->RefuseClose = true;
    floating.show();
    EXPECT_FALSE(floating.close());
    // Closing asks from the last document to the first: b agrees, then a refuses.
    EXPECT_EQ(log, (QStringList{"/b.css", "/a.css"}));
    EXPECT_TRUE(floating.isVisible());
    a->RefuseClose = false;
}
