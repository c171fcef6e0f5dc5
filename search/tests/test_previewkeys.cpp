// Keys pressed in a previewed page, in the whole program: the main window with
// every seam and every application-wide event filter installed, as at start-up.
// The browser's own receivers of those keys are Chromium's objects, which the
// filters see too.

#include "shell/tests/MenuWalkFixture.h"

#include "documents/preview/previewengine.h"
#include "documents/previewwindow/frmPreview.h"
#include "documents/tests/PageWaits.h"
#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"
#include "shell/smallwindows/MZHintWindow.h"

#include <QTest>
#include <QWebEngineView>

using namespace page_waits;

namespace {

class PreviewKeys : public menuwalk::MenuWalk {
protected:
    void InstallAbove() override { search::InstallSearch(); }
    void SetUp() override
    {
        MenuWalk::SetUp();
        // Start-up installs the hint window's filter on the application too.
        shell::TMZHintWindow::Install();
        window->activateWindow();
    }
    void TearDown() override
    {
        documents::TfmPreview::Free();
        search::FreeFindInFilesWindow();
        search::FreeFindWindow();
        MenuWalk::TearDown();
    }

    // A page long enough to scroll, with a text field.
    QString longPage()
    {
        QByteArray html = "<!DOCTYPE html>\n<html>\n<body>\n<input id=\"field\">\n";
        for (int i = 0; i < 200; ++i)
            html += "<p>Line " + QByteArray::number(i) + " of a long page.</p>\n";
        html += "</body>\n</html>\n";
        return writeFile("site/long.html", html);
    }

    static QWebEngineView *viewOf(documents::TPreviewEngine *Engine)
    {
        return Engine ? qobject_cast<QWebEngineView *>(Engine->Widget()) : nullptr;
    }

    static double scrollY(QWebEngineView *View)
    {
        return eval(View, QStringLiteral("window.scrollY")).toDouble();
    }

    // Down, Page Down and Ctrl+= in the page, then typing into its field.
    void pressKeysIn(QWebEngineView *View, const char *Where)
    {
        SCOPED_TRACE(Where);
        QWidget *keys = View->focusProxy() ? View->focusProxy() : View;
        keys->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] {
            return eval(View, QStringLiteral("document.readyState")).toString() ==
                   QLatin1String("complete");
        }));
        QTest::keyClick(keys, Qt::Key_Down);
        EXPECT_TRUE(waitUntil([&] { return scrollY(View) > 0; })) << "Down scrolls the page";
        const double afterDown = scrollY(View);
        QTest::keyClick(keys, Qt::Key_PageDown);
        EXPECT_TRUE(waitUntil([&] { return scrollY(View) > afterDown + 50; }))
            << "Page Down scrolls by a page";
        const double zoom = View->zoomFactor();
        QTest::keyClick(keys, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return View->zoomFactor() > zoom; })) << "Ctrl+= zooms in";

        eval(View, QStringLiteral("document.getElementById('field').focus()"));
        QTest::keyClicks(keys, QStringLiteral("abc"));
        EXPECT_TRUE(waitUntil([&] {
            return eval(View, QStringLiteral("document.getElementById('field').value"))
                       .toString() == QLatin1String("abc");
        })) << "a form field takes what is typed";
    }
};

} // namespace

TEST_F(PreviewKeys, KeysInBothPreviewsScrollZoomAndTypeAndReachTheDeveloperTools)
{
    const QString file = longPage();
    ASSERT_TRUE(shell::Hooks().Documents.OpenFile(file, false));
    documents::TChildForm *f = formOf(file);
    ASSERT_TRUE(f);
    f->TabSetChange(documents::kTabHSplit);
    QWebEngineView *view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = viewOf(f->PreviewEngine())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return view->url().isValid() && !view->url().isEmpty(); }));
    pressKeysIn(view, "the document window's preview");

    // The page's developer tools take keys as well.
    f->OpenDevToolsPanel(nullptr);
    auto *engine = dynamic_cast<documents::TWebEnginePreview *>(f->PreviewEngine());
    ASSERT_TRUE(engine);
    QWebEngineView *tools = engine->DevToolsView();
    ASSERT_TRUE(tools);
    QWidget *toolKeys = tools->focusProxy() ? tools->focusProxy() : tools;
    toolKeys->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(toolKeys, Qt::Key_Down);
    QTest::keyClick(toolKeys, Qt::Key_Equal, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    // The separate preview window (F12) of the same page.
    f->HideDevTools();
    shell::ChildFormManager().SetActiveChild(f);
    shell::TDataActions::Instance()->Action(QStringLiteral("ActPreviewFull"))->trigger();
    documents::TfmPreview *preview = documents::TfmPreview::Instance();
    ASSERT_TRUE(preview);
    QWebEngineView *own = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (own = viewOf(preview->Engine())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return own->url().isValid() && !own->url().isEmpty(); }));
    pressKeysIn(own, "the separate preview window");
}
