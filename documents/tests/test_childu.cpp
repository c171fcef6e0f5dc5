// The document window: closing questions, large-text mode, activation and
// the signals plug-ins receive.

#include "DocFixture.h"
#include "editor/EasyEditorSettings.h"
#include "platform/ColorPalette.h"

#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace documents;

namespace {

class ChildFormTest : public DocFixture {
protected:
    // Opens the files (the first shown, the rest in the background), each modified.
    QList<TChildForm *> openModified(const QStringList &Names)
    {
        QList<TChildForm *> forms;
        for (const QString &n : Names) {
            const QString file = write(n, "body { color: red; }\n");
            EXPECT_TRUE(OpenFile(file, false));
            TChildForm *f = FindDocumentByFileName(file);
            type(f, "x");
            EXPECT_TRUE(f->IsModified());
            forms.append(f);
        }
        return forms;
    }
    // What the main window does on exit: close from the last to the first,
    // stopping at the first window that refuses.
    bool closeForExit()
    {
        ShellHooks().MainWindowClosing = true;
        for (int i = count() - 1; i >= 0; --i)
            if (!form(i)->CloseWindow())
                return false;
        return true;
    }
};

} // namespace

TEST_F(ChildFormTest, ClosingOneOfTwoViewsAsksNothingAndKeepsTheText)
{
    TChildForm *f = openModified({"a.css"}).first();
    TChildForm *view = CreateDocumentView(f);
    ASSERT_EQ(count(), 2);
    EXPECT_TRUE(view->SharesSourceWith(*f));

    EXPECT_TRUE(view->CloseWindow());
    flushDeletes();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(confirms.isEmpty());
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(f->IsModified());
    EXPECT_TRUE(f->TextWithBreaks().startsWith("xbody"));

    // The last view asks, with the plain three-button question.
    answers = {foundation::PromptAnswer::No};
    EXPECT_TRUE(f->CloseWindow());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Text, "Do you want to save the changes you made to a.css?");
    EXPECT_EQ(questions[0].Buttons, foundation::PromptButtons::YesNoCancel);
}

TEST_F(ChildFormTest, ExitAsksWithFourButtonsWhileSeveralModifiedRemain)
{
    openModified({"a.css", "b.css", "c.css"});
    confirmAnswers = {kSaveConfirmNo, kSaveConfirmNo};
    answers = {foundation::PromptAnswer::No};
    EXPECT_TRUE(closeForExit());
    EXPECT_EQ(confirms, (QStringList{"c.css", "b.css"}));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].Text.endsWith("a.css?"));
    EXPECT_EQ(count(), 0);
}

TEST_F(ChildFormTest, NoToAllClosesTheRestWithoutAsking)
{
    const QList<TChildForm *> forms = openModified({"a.css", "b.css", "c.css"});
    confirmAnswers = {kSaveConfirmNoToAll};
    EXPECT_TRUE(closeForExit());
    EXPECT_EQ(confirms, QStringList{"c.css"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(count(), 0);
    // Nothing was written.
    EXPECT_EQ(testing_support::readFile(path("a.css")), "body { color: red; }\n");
}

TEST_F(ChildFormTest, CancelKeepsTheDocumentAndAbandonsTheExit)
{
    openModified({"a.css", "b.css", "c.css"});
    confirmAnswers = {kSaveConfirmNo, kSaveConfirmCancel};
    EXPECT_FALSE(closeForExit());
    EXPECT_EQ(confirms, (QStringList{"c.css", "b.css"}));
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(ShellHooks().MainWindowClosing);
    EXPECT_TRUE(FindDocumentByFileName(path("b.css"))->IsModified());
}

TEST_F(ChildFormTest, YesSavesAndCloses)
{
    TChildForm *f = openModified({"a.css"}).first();
    answers = {foundation::PromptAnswer::Yes};
    EXPECT_TRUE(f->CloseWindow());
    EXPECT_EQ(testing_support::readFile(path("a.css")), "xbody { color: red; }\n");
    EXPECT_TRUE(signals_.contains("document_before_save:a.css"));
    EXPECT_TRUE(signals_.contains("document_after_save:a.css"));
    EXPECT_TRUE(signals_.contains("document_close:a.css"));
}

TEST_F(ChildFormTest, AFailedSaveKeepsTheWindowOpen)
{
    QDir().mkpath(path("gone"));
    const QString file = write("gone/a.css", "a {}\n");
    ASSERT_TRUE(OpenFile(file, false));
    TChildForm *f = FindDocumentByFileName(file);
    type(f, "x");
    // The folder disappears: the save cannot write (also for root).
    ASSERT_TRUE(QDir(path("gone")).removeRecursively());
    ShellHooks().MainWindowClosing = true;
    answers = {foundation::PromptAnswer::Yes};
    EXPECT_FALSE(f->CloseWindow());
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(f->IsModified());
    EXPECT_FALSE(ShellHooks().MainWindowClosing);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("The file can not be saved."));
    EXPECT_FALSE(signals_.contains("document_after_save:a.css"));
}

TEST_F(ChildFormTest, LargeTextDefersStatusRefreshToAPauseInTyping)
{
    // 20,480 characters with the line break, as the file holds them; each typed
    // character adds one.
    foundation::Options.Files.TextFormat = 1;
    const QString file = write("big.css", QByteArray(20479, 'a') + "\n");
    ASSERT_TRUE(OpenFile(file, false));
    TChildForm *f = FindDocumentByFileName(file);
    ASSERT_EQ(f->SavedTextLength(), 20480);

    f->Editor->SetCurrentPosition(QPoint(0, 0));
    f->Editor->KeyPressChar('x'); // 20,481 > 20,480: refreshed now, then large mode
    EXPECT_EQ(lastSize, 20481);
    EXPECT_TRUE(f->LargeTextMode());
    QPoint position;
    ShellHooks().SetStatusPosition = [&](int Col, int Line) { position = QPoint(Col, Line); };
    f->Editor->KeyPressChar('y');
    EXPECT_EQ(lastSize, 20481) << "waits for a pause";
    EXPECT_TRUE(f->PauseTimer.isActive());
    // The caret's line and column do not wait: they are painted with the text.
    EXPECT_EQ(position, QPoint(3, 1));
    f->Editor->SetCurrentPosition(QPoint(7, 1));
    EXPECT_EQ(position, QPoint(8, 2));
    // The pause's timer fires late on a busy machine: its refresh is waited for.
    QTest::qWaitFor([&] { return lastSize == 20482; }, 5000);
    EXPECT_EQ(lastSize, 20482);
    EXPECT_TRUE(f->LargeTextMode());

    // Back to 20,480: the pause's refresh leaves large mode, later edits refresh at once.
    f->Editor->SetCurrentPosition(QPoint(2, 0));
    f->Editor->DeleteStr(editor::kcLeft);
    f->Editor->DeleteStr(editor::kcLeft);
    QTest::qWaitFor([&] { return lastSize == 20480; }, 5000);
    EXPECT_EQ(lastSize, 20480);
    EXPECT_FALSE(f->LargeTextMode());
    f->Editor->KeyPressChar('z');
    EXPECT_EQ(lastSize, 20481);
}

TEST_F(ChildFormTest, ABackgroundWindowAnnouncesFocusButNotOpening)
{
    const QString a = write("a.css", "a {}\n"), b = write("b.css", "b {}\n");
    ASSERT_TRUE(OpenFile(a, false));
    EXPECT_TRUE(signals_.contains("document_open:a.css"));
    EXPECT_TRUE(signals_.contains("document_focus:a.css"));
    ASSERT_TRUE(OpenFile(b, true));
    TChildForm *fb = FindDocumentByFileName(b);
    EXPECT_TRUE(fb->FlagNotYetActuallyVisible);
    EXPECT_FALSE(signals_.contains("document_open:b.css"));
    EXPECT_EQ(GetActiveFileName(), a);

    signals_.clear();
    fb->FormActivate();
    EXPECT_FALSE(fb->FlagNotYetActuallyVisible);
    EXPECT_EQ(signals_, (QStringList{"document_blur:a.css", "document_focus:b.css"}));
    EXPECT_EQ(GetActiveFileName(), b);
}

TEST_F(ChildFormTest, OnlyTheActiveViewHighlightsDynamically)
{
    TChildForm *f = openModified({"a.css"}).first();
    TChildForm *view = CreateDocumentView(f);
    using O = editor::TEasyEditorOption;
    EXPECT_EQ(GetActiveChild(), view);
    EXPECT_TRUE(f->TemporarilyDisableDynamicHighlighting);
    EXPECT_FALSE(f->Editor->Options().has(O::eoHighlightBrackets));
    EXPECT_TRUE(view->Editor->Options().has(O::eoHighlightBrackets));
    f->FormActivate();
    EXPECT_TRUE(f->Editor->Options().has(O::eoHighlightBrackets));
    EXPECT_FALSE(view->Editor->Options().has(O::eoHighlightBrackets));
}

TEST_F(ChildFormTest, ViewTabsFollowTheType)
{
    const QString js = write("app.js", "let a;\n"), css = write("a.css", "a {}\n"),
                  xml = write("f.xml", "<a/>\n");
    ASSERT_TRUE(OpenFile(js, false));
    EXPECT_TRUE(FindDocumentByFileName(js)->TabSet->isHidden());
    ASSERT_TRUE(OpenFile(css, false));
    TChildForm *c = FindDocumentByFileName(css);
    EXPECT_FALSE(c->TabSet->isHidden());
    EXPECT_EQ(c->TabSet->count(), 4);
    for (int i = kTabCode; i <= kTabVSplit; ++i)
        EXPECT_TRUE(c->TabSet->isTabEnabled(i));
    ASSERT_TRUE(OpenFile(xml, false));
    TChildForm *x = FindDocumentByFileName(xml);
    EXPECT_TRUE(x->TabSet->isTabVisible(kTabPreview));
    EXPECT_FALSE(x->TabSet->isTabVisible(kTabHSplit));

    // Switching to the preview hides and disables the editor; back to code shows it.
    c->TabSetChange(kTabPreview);
    EXPECT_FALSE(c->Editor->isEnabled());
    EXPECT_TRUE(c->Editor->isHidden());
    c->TabSetChange(kTabCode);
    EXPECT_TRUE(c->Editor->isEnabled());
    EXPECT_FALSE(c->Editor->isHidden());
}

TEST_F(ChildFormTest, TheGoToAnythingWindowKeepsTheFocusWhereItIs)
{
    const QString a = write("a.css", "a {}\n");
    ASSERT_TRUE(OpenFile(a, false));
    TChildForm *f = FindDocumentByFileName(a);
    f->activateWindow();
    QApplication::setActiveWindow(f);
    ShellHooks().FocusBlockCounter = 1;
    EXPECT_FALSE(f->NeedFocusToEditor());
    ShellHooks().FocusBlockCounter = 0;
    f->BlockEditorAutoFocus = true;
    EXPECT_FALSE(f->NeedFocusToEditor());
}

TEST_F(ChildFormTest, ADockedWindowClosesThroughItsPanelAndAsksOnce)
{
    // A document area of tabs, as the shell's: the panel handler may also close
    // the window again, which must neither ask twice nor stop the close.
    QTabWidget area;
    QStringList panelEvents;
    auto &h = ShellHooks();
    h.DockDocumentWindow = [&](TChildForm *F, bool) { area.addTab(F, F->FCaption); };
    h.IsDocked = [&](const TChildForm *F) {
        return area.indexOf(const_cast<TChildForm *>(F)) >= 0;
    };
    h.SetPanelCaption = [&](TChildForm *F, const QString &Caption, const QString &) {
        area.setTabText(area.indexOf(F), Caption);
    };
    h.ClosePanel = [&](TChildForm *F) {
        panelEvents.append("close " + ShortName(F->FCaption));
        area.removeTab(area.indexOf(F));
        F->close();
    };
    TChildForm *a = openModified({"a.css"}).first();
    EXPECT_EQ(area.count(), 1);
    EXPECT_EQ(area.tabText(0), "a.css *");
    answers = {foundation::PromptAnswer::No};
    EXPECT_TRUE(a->CloseWindow());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(panelEvents, QStringList{"close a.css"});
    EXPECT_EQ(area.count(), 0);
    EXPECT_EQ(count(), 0);
    ResetDocumentHooks();
}

TEST_F(ChildFormTest, ADocumentOpenedInTheBackgroundWaitsInItsTab)
{
    QTabWidget area;
    area.resize(600, 400);
    area.show();
    auto &h = ShellHooks();
    h.DockDocumentWindow = [&](TChildForm *F, bool NotYetVisible) {
        const int i = area.addTab(F, F->FCaption);
        if (!NotYetVisible)
            area.setCurrentIndex(i);
    };
    h.IsDocked = [&](const TChildForm *F) {
        return area.indexOf(const_cast<TChildForm *>(F)) >= 0;
    };
    h.ShowPanel = [&](TChildForm *F) { area.setCurrentWidget(F); };
    const QString a = write("a.css", "a {}\n"), b = write("b.css", "b {}\n");
    ASSERT_TRUE(OpenFile(a, false));
    ASSERT_TRUE(OpenFile(b, true));
    TChildForm *fa = FindDocumentByFileName(a), *fb = FindDocumentByFileName(b);
    EXPECT_EQ(area.currentWidget(), fa);
    EXPECT_FALSE(fb->isVisible());
    EXPECT_TRUE(fb->FlagNotYetActuallyVisible);
    // Choosing its tab activates it.
    area.setCurrentWidget(fb);
    EXPECT_EQ(GetActiveChild(), fb);
    EXPECT_FALSE(fb->FlagNotYetActuallyVisible);
    // Opening it again brings its tab forward.
    area.setCurrentWidget(fa);
    ASSERT_TRUE(OpenFile(b, false));
    EXPECT_EQ(area.currentWidget(), fb);
    closeAll();
    ResetDocumentHooks();
}

TEST_F(ChildFormTest, TheLineNumbersSitOnTheGutterColourOfTheDarkOrLightSet)
{
    ASSERT_TRUE(OpenFile(write("a.css", "a {}\n"), false));
    TChildForm *f = GetActiveChild();
    const int darkGutter = foundation::Options.ColorsDark.GutterColor;
    ASSERT_NE(darkGutter, foundation::Options.Colors.GutterColor);
    foundation::ShellServices().DarkThemeFlag = true;
    f->RefreshEditor(false);
    EXPECT_EQ(f->Editor->Gutter().BackColor(), darkGutter);
    EXPECT_EQ(f->Editor->LineNumbers().BackColor(), darkGutter);
    // The light set's "default" gutter takes the window colour, and so do the numbers.
    foundation::ShellServices().DarkThemeFlag = false;
    foundation::Options.Colors.GutterColor = 0x1FFFFFFF;
    f->RefreshEditor(false);
    EXPECT_EQ(f->Editor->LineNumbers().BackColor(), platform::clWindow);
}

// A bookmarked line is tinted, its text keeps its colours: on the light set
// it reads as well as the same text on the line below.
TEST_F(ChildFormTest, ABookmarkedLineKeepsItsTextReadable)
{
    ASSERT_TRUE(OpenFile(write("a.css", "bookmarked { margin: 0 }\nbookmarked { margin: 0 }\n\n\n"),
                         false));
    TChildForm *f = GetActiveChild();
    foundation::ShellServices().DarkThemeFlag = false;
    f->RefreshEditor(false);
    f->resize(600, 300);
    f->show();
    f->EditSource().SetBookMark(1, QPoint(0, 0));
    f->Editor->SetCurrentPosition(QPoint(0, 3));
    const QImage image = f->Editor->viewport()->grab().toImage();
    const int second = f->Editor->TextToPixelPoint(QPoint(0, 1)).y();
    const int third = f->Editor->TextToPixelPoint(QPoint(0, 2)).y();
    const int row = third - second;
    ASSERT_GT(row, 0);
    const auto inkIn = [&](int Top) {
        int dark = 0;
        // Inside the row, clear of the frames a current line draws.
        for (int y = Top + 1; y < Top + row - 1 && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 90;
        return dark;
    };
    const int plain = inkIn(second);
    ASSERT_GT(plain, 0) << "the unmarked line shows its text";
    EXPECT_GT(inkIn(second - row), plain / 2);
}

// The editor, its viewport and the address box send events while they are torn
// down, when the window is no longer a whole window; its handlers must have let
// go of them by then. The sanitizer build sees a handler that has not.
TEST_F(ChildFormTest, AWindowClosesWhileItsAddressBoxAndEditorStillHaveHandlers)
{
    TChildForm *f = openShown("page.html", "<p>text</p>\n");
    ASSERT_TRUE(f);
    QPointer<QWidget> box = f->cbxFileLocation;
    QPointer<QWidget> editor = f->Editor;
    ASSERT_TRUE(box && editor);
    box->setFocus();
    f->FormClose();
    flushDeletes();
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(count(), 0);
}
