// The preview page's own scripts in the real browser: an error one throws is
// reported in a box (unless the NoDebugger option is on) whose answer goes
// on, stops the page's scripts, or stops them and jumps to the line that
// threw (in the document, or in the script file it came from); and the
// source of the page shown opens in a window of its own.

#include "DocFixture.h"
#include "PageWaits.h"

#include "documents/preview/previewengine.h"
#include "documents/preview/scripterror.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QWebEngineView>


namespace {

using page_waits::eval;
using page_waits::loads;
using page_waits::waitUntil;

// Line 6 calls a function nobody defined, once the page has loaded; a timer
// counts up in the title meanwhile.
const QByteArray kFailingPage =
    "<!DOCTYPE html>\n<html>\n<body>\n<p>page</p>\n"
    "<script>\n"
    "window.addEventListener('load', function () { noSuchFunction(); });\n"
    "var ticks = 0; setInterval(function () { ticks++; }, 20);\n"
    "console.error('only a note');\n"
    "</script>\n</body>\n</html>\n";

class PreviewScripts : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        documents::ShellHooks().SetEditorFocus = [] {};
    }

    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = write(Name, Text);
        EXPECT_TRUE(documents::OpenFile(file, false));
        documents::TChildForm *f = documents::FindDocumentByFileName(file);
        f->resize(1000, 700);
        f->Show();
        return f;
    }
    static QWebEngineView *viewOf(documents::TChildForm *F)
    {
        return F->PreviewEngine() ? dynamic_cast<QWebEngineView *>(F->PreviewEngine()->Widget())
                                  : nullptr;
    }
    // Shows the preview (beside the code unless Tab says) and waits for the
    // error's box.
    bool showAndWaitForBox(documents::TChildForm *F, int Tab = documents::kTabHSplit)
    {
        F->InitPreviewBrowser();
        QWebEngineView *view = viewOf(F);
        if (!view || !loads(view, [&] { F->TabSetChange(Tab); }))
            return false;
        return waitUntil([&] { return !questions.isEmpty(); }, 10000);
    }
    int ticks(documents::TChildForm *F) { return eval(viewOf(F), "ticks").toInt(); }
};

} // namespace

TEST(ScriptErrorBox, TellsUncaughtErrorsFromNotesAndFillsTheBox)
{
    const struct {
        int Level;
        const char *Message;
        bool Error;
    } cases[] = {
        {2, "Uncaught ReferenceError: x is not defined", true},
        {2, "Uncaught (in promise) TypeError: failed", true},
        {2, "only a note", false},
        {1, "Uncaught but a warning", false},
        {0, "Uncaught in a log", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(documents::IsScriptErrorMessage(c.Level, QString::fromLatin1(c.Message)), c.Error)
            << c.Message;
    EXPECT_EQ(documents::ScriptErrorMessage("Uncaught ReferenceError: x is not defined").toStdString(),
              "ReferenceError: x is not defined");
    EXPECT_EQ(documents::ScriptErrorText("6", "", "ReferenceError: x", "").toStdString(),
              "An error has occurred in the script on this page.\r\n\r\nLine:\t6\r\nChar:\t\r\n"
              "Error:\tReferenceError: x\r\nCode:\t\r\n\r\nWould you like to continue running "
              "scripts on this page?");
}

TEST_F(PreviewScripts, CancelStopsThePagesScriptsAndJumpsToTheLineThatThrew)
{
    foundation::Options.Tools.NoDebugger = false;
    documents::TChildForm *f = open("fails.html", kFailingPage);
    answers.push_back(foundation::PromptAnswer::Cancel);
    ASSERT_TRUE(showAndWaitForBox(f));
    ASSERT_EQ(questions.size(), 1) << "console.error() is no script error";
    EXPECT_EQ(questions[0].Buttons, foundation::PromptButtons::YesNoCancel);
    EXPECT_TRUE(questions[0].Text.contains("Line:\t6\r\n")) << questions[0].Text.toStdString();
    EXPECT_TRUE(questions[0].Text.contains("Error:\tReferenceError: noSuchFunction is not defined"))
        << questions[0].Text.toStdString();
    // The jump: the code view, the caret at the start of line 6, a way back.
    ASSERT_TRUE(waitUntil([&] { return f->Editor->CurrentPosition() == QPoint(0, 5); }))
        << f->Editor->CurrentPosition().y();
    EXPECT_EQ(f->TabSet->currentIndex(), documents::kTabCode);
    EXPECT_GT(f->EditSource().Strings().NavigateBackLines().Count(), 0);
    // The page's timer stopped with its scripts.
    const int stopped = ticks(f);
    QTest::qWait(200);
    EXPECT_EQ(ticks(f), stopped);
}

// The jump from the box to the line, made from the Preview tab (the code
// view comes back for it): a line the view shows is not scrolled to the
// top, and one out of sight comes into the middle.
TEST_F(PreviewScripts, TheJumpToTheLineThatThrewScrollsOnlyWhenTheLineIsOutOfSight)
{
    foundation::Options.Tools.NoDebugger = false;
    const struct {
        const char *Name;
        int Filler; // lines before the page's script
    } pages[] = {{"short.html", 0}, {"long.html", 300}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.Name);
        QByteArray page = kFailingPage;
        page.insert(page.indexOf("<p>"), QByteArray("<p>filler</p>\n").repeated(p.Filler));
        documents::TChildForm *f = open(p.Name, page);
        const int line = 5 + p.Filler;
        questions.clear();
        answers.push_back(foundation::PromptAnswer::Cancel);
        ASSERT_TRUE(showAndWaitForBox(f, documents::kTabPreview));
        ASSERT_TRUE(waitUntil([&] { return f->Editor->CurrentPosition() == QPoint(0, line); }))
            << f->Editor->CurrentPosition().y();
        EXPECT_EQ(f->TabSet->currentIndex(), documents::kTabCode);
        QApplication::processEvents();
        const int rows = f->Editor->RowsShown();
        ASSERT_GT(rows, 20);
        if (p.Filler == 0)
            EXPECT_EQ(f->Editor->TopRow(), 0) << "the whole page shows: nothing to scroll";
        else
            EXPECT_EQ(f->Editor->TopRow(), line - (rows - 1) / 2) << "rows shown: " << rows;
    }
}

TEST_F(PreviewScripts, YesLetsTheScriptsRunNoStopsThemAndTheOptionSilencesTheBox)
{
    foundation::Options.Tools.NoDebugger = false;
    documents::TChildForm *f = open("goes-on.html", kFailingPage);
    answers.push_back(foundation::PromptAnswer::Yes);
    ASSERT_TRUE(showAndWaitForBox(f));
    const int before = ticks(f);
    ASSERT_TRUE(waitUntil([&] { return ticks(f) > before + 3; })) << "the timer stopped";
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 0));

    // No: the scripts stop and the caret stays; the next load runs them again.
    questions.clear();
    answers.push_back(foundation::PromptAnswer::No);
    ASSERT_TRUE(loads(viewOf(f), [&] { f->ReloadPreview(); }));
    ASSERT_TRUE(waitUntil([&] { return !questions.isEmpty(); }));
    QTest::qWait(150);
    const int stopped = ticks(f);
    QTest::qWait(200);
    EXPECT_EQ(ticks(f), stopped);
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 0));
    ASSERT_TRUE(loads(viewOf(f), [&] { f->ReloadPreview(); }));
    ASSERT_TRUE(waitUntil([&] { return ticks(f) > 3; })) << "scripts stayed off after a load";

    // With "Disable Script debugger messages" (the default) no box shows.
    questions.clear();
    foundation::Options.Tools.NoDebugger = true;
    ASSERT_TRUE(loads(viewOf(f), [&] { f->ReloadPreview(); }));
    QTest::qWait(300);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(PreviewScripts, AnErrorInAScriptFileOpensThatFileAtTheLine)
{
    foundation::Options.Tools.NoDebugger = false;
    const QString script = write("app.js", "// app\n\nfunction go() {\n  missing.call();\n}\n"
                                           "window.addEventListener('load', go);\n");
    documents::TChildForm *f = open("uses-file.html", "<!DOCTYPE html>\n<html>\n<body>\n"
                                           "<script src=\"app.js\"></script>\n</body>\n</html>\n");
    answers.push_back(foundation::PromptAnswer::Cancel);
    ASSERT_TRUE(showAndWaitForBox(f));
    EXPECT_TRUE(questions[0].Text.contains("Line:\t4\r\n")) << questions[0].Text.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        documents::TChildForm *active = documents::GetActiveChild();
        return active && active->FName == script;
    }));
    EXPECT_EQ(documents::GetActiveChild()->Editor->CurrentPosition().y(), 3);
}

TEST_F(PreviewScripts, ThePageSourceOpensInAWindowOfItsOwn)
{
    documents::TChildForm *f = open("source.html", "<!DOCTYPE html>\n<html>\n<body>\n"
                                        "<p class=\"marked\">visible</p>\n</body>\n</html>\n");
    f->InitPreviewBrowser();
    ASSERT_TRUE(loads(viewOf(f), [&] { f->TabSetChange(documents::kTabHSplit); }));
    auto *engine = dynamic_cast<documents::TWebEnginePreview *>(f->PreviewEngine());
    ASSERT_TRUE(engine);
    // The window is made by the command and loads in a page process of its own, which a
    // busy machine takes well over the text check's ten seconds to start: the wait is a
    // page load's, from the command on.
    bool sourceLoaded = false;
    QMetaObject::Connection loadSeen;
    f->ActViewSource->trigger();
    QWebEngineView *source = engine->SourceView();
    ASSERT_TRUE(source);
    loadSeen = QObject::connect(source, &QWebEngineView::loadFinished,
                                [&](bool) { sourceLoaded = true; });
    EXPECT_TRUE(source->isVisible());
    EXPECT_TRUE(source->windowTitle().endsWith("source.html"))
        << source->windowTitle().toStdString();
    EXPECT_TRUE(waitUntil([&] { return sourceLoaded; }, page_waits::kLoadWaitMs));
    QObject::disconnect(loadSeen);
    // It shows the text of the file, markup as text.
    ASSERT_TRUE(waitUntil([&] {
        return eval(source, "document.body ? document.body.innerText : ''")
            .toString()
            .contains("<p class=\"marked\">visible</p>");
    })) << eval(source, "document.body ? document.body.innerText : ''").toString().toStdString()
        << source->url().toString().toStdString();
    source->close();
}
