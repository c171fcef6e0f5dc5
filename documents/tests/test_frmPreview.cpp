// The separate preview window: the size lines it reads, the addresses typed
// into its address box, refreshes that load or reload and hand the keyboard
// back, engine fallback and sizes with a recording engine; and the active
// document shown in the real browser.

#include "DocFixture.h"
#include "PageWaits.h"
#include "RecordingEngine.h"

#include "documents/previewwindow/frmPreview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

using namespace documents;

namespace {

using page_waits::eval;
using page_waits::waitUntil;

class SeparatePreview : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        ShellHooks().SetEditorFocus = [this] { ++focusReturns; };
    }
    void TearDown() override
    {
        TfmPreview::Free();
        DocFixture::TearDown();
        ResetPreviewEngineFactory();
    }

    void useRecorders(QList<TPreviewBrowser> Refuse = {})
    {
        UseRecordingEngines(&recorder, Refuse);
    }

    TfmPreview *showWindow()
    {
        TfmPreview *w = TfmPreview::ShowPreviewWindow(nullptr);
        w->resize(900, 700);
        QCoreApplication::processEvents();
        return w;
    }

    QStringList addresses(TfmPreview *W) const
    {
        QStringList list;
        for (int i = 0; i < W->edAddress->count(); ++i)
            list << W->edAddress->itemText(i);
        return list;
    }

    TRecordingEngine *recorder = nullptr;
    int focusReturns = 0;
};

} // namespace

TEST(PreviewWindowSizes, ReadTheSizesFileFormatWithTheScreenForWhatIsMissing)
{
    const QSize screen(1920, 1080);
    const struct {
        const char *Text;
        QSize Expected;
    } cases[] = {
        {"320 x 480 - iPhone", {320, 480}},
        {"980 x 1090 - iPhone/iPad (default viewport)", {980, 1090}},
        {"1366 x 768", {1366, 768}},
        {"abc", {1920, 1080}},
        {"", {1920, 1080}},
        {"1024 x tall", {1024, 1080}}, // what was read stays
        {"iPad - 768 x 1024", {1920, 1080}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsePreviewWindowSize(QString::fromLatin1(c.Text), screen), c.Expected)
            << c.Text;
    // The document window reads the same line with nothing for what is missing.
    int w = -1, h = -1;
    EXPECT_FALSE(ParsePreviewSize(QStringLiteral("1024 x tall"), w, h));
    EXPECT_EQ(QSize(w, h), QSize(1024, 0));
}

TEST_F(SeparatePreview, TypedAddressesGetASchemeAndFollowTheFirstEntryNewestFirst)
{
    useRecorders();
    TChildForm *f = openShown("site/index.html", "<p>page</p>\n");
    TfmPreview *w = showWindow();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->Log, QStringList{"navigate " + f->PName});

    const QString local = write("other.html", "<p>other</p>\n");
    recorder->Log.clear();
    w->NavigateToAddress(QStringLiteral("example.com"));
    w->NavigateToAddress(QStringLiteral("https://example.org/a"));
    w->NavigateToAddress(local);
    // A known address is not listed twice.
    w->NavigateToAddress(QStringLiteral("http://example.com"));
    EXPECT_EQ(addresses(w), (QStringList{TfmPreview::GeneratePreviewFileText(), local,
                                         "https://example.org/a", "http://example.com"}));
    EXPECT_EQ(recorder->Log,
              (QStringList{"navigate http://example.com", "navigate https://example.org/a",
                           "navigate " + local, "navigate http://example.com"}));
    EXPECT_EQ(w->edAddress->currentText(), QStringLiteral("http://example.com"));
    EXPECT_FALSE(w->IsWindowRefreshing);

    // Refresh shows the typed address again; choosing the first entry goes
    // back to the document's preview.
    recorder->Log.clear();
    w->ActRefresh->trigger();
    EXPECT_EQ(recorder->Log, QStringList{"navigate http://example.com"});
    recorder->Log.clear();
    w->edAddress->setCurrentIndex(0);
    emit w->edAddress->activated(0);
    EXPECT_EQ(recorder->Log, QStringList{"navigate " + f->PName});
    EXPECT_EQ(w->FURL, f->PName);
}

TEST_F(SeparatePreview, RefreshesReloadTheSameDocumentAndHandTheKeyboardBack)
{
    useRecorders();
    TChildForm *f = openShown("doc.html", "<p>saved</p>\n");
    TfmPreview *w = showWindow();
    ASSERT_TRUE(recorder);

    // The same address again: a reload, which keeps the scroll position.
    recorder->Log.clear();
    w->RefreshBrowsers(true, false);
    EXPECT_EQ(recorder->Log, QStringList{"reload"});

    // An edit gives a generated copy: the same document, so the scroll
    // position goes along to the new address.
    type(f, "x");
    recorder->Log.clear();
    w->RefreshBrowsers(false, false);
    EXPECT_NE(f->PName, f->FName);
    EXPECT_EQ(recorder->Log, QStringList{"navigate+scroll " + f->PName});
    EXPECT_TRUE(w->IsWindowRefreshing);

    // The page loaded after a refresh the user did not start while typing in
    // the document: the editor takes the keyboard back.
    f->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == f->window(); }, 2000));
    recorder->OnLoadFinished(true);
    EXPECT_TRUE(waitUntil([&] { return focusReturns == 1; }, 2000));
    // One the user started leaves it in the window, and so does any refresh
    // while the user works in the window.
    w->RefreshBrowsers(true, false);
    recorder->OnLoadFinished(true);
    w->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w; }, 2000));
    w->RefreshBrowsers(false, false);
    recorder->OnLoadFinished(true);
    QTest::qWait(50);
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(SeparatePreview, AnUnusableEngineHandsOverAndSizesPlaceThePage)
{
    useRecorders({pbEdge});
    foundation::Options.Tools.PreviewBrowser = pbEdge;
    openShown("a.html", "<p>a</p>\n");
    TfmPreview *w = showWindow();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->Kind(), pbWebkit);
    EXPECT_EQ(foundation::Options.Tools.PreviewBrowser, int(pbWebkit));
    EXPECT_FALSE(w->ActEdge->isEnabled());
    EXPECT_TRUE(w->ActWebkit->isChecked());

    const int iphone = w->cbxSize->findText(QStringLiteral("320 x 568"), Qt::MatchStartsWith);
    ASSERT_GT(iphone, 0);
    w->cbxSize->setCurrentIndex(iphone);
    EXPECT_EQ(recorder->size(), QSize(320, 568));
    EXPECT_EQ(foundation::Options.Tools.PreviewWinSize, iphone);
    w->cbxSize->setCurrentIndex(0);
    EXPECT_EQ(recorder->size(), w->ScrollBox->viewport()->size());
    EXPECT_EQ(foundation::Options.Tools.PreviewWinSize, 0);

    // The rulers follow their command and their setting.
    w->ActShowRulers->trigger();
    EXPECT_EQ(w->PaintBoxX->isVisible(), foundation::Options.Tools.PreviewWinRulers);
    EXPECT_EQ(w->PaintBoxY->isVisible(), w->PaintBoxX->isVisible());

    // F5 refreshes and Esc closes, also while the page has the keyboard;
    // closing only hides the window, and the command brings the same one back.
    recorder->Log.clear();
    w->activateWindow();
    QTest::keyClick(recorder, Qt::Key_F5);
    EXPECT_EQ(recorder->Log, QStringList{"reload"});
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(TfmPreview::ShowPreviewWindow(nullptr), w);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SeparatePreview, TheRealBrowserShowsTheTextBeingEdited)
{
    ResetPreviewEngineFactory();
    TChildForm *f = openShown("live.html", "<p id=\"t\">first</p>\n");
    TfmPreview *w = showWindow();
    auto *view = dynamic_cast<QWebEngineView *>(w->Engine() ? w->Engine()->Widget() : nullptr);
    ASSERT_TRUE(view);
    auto text = [&] {
        return eval(view, QStringLiteral("(function(){var e=document.getElementById('t');"
                                         "return e?e.textContent:'';})()"))
            .toString();
    };
    EXPECT_TRUE(waitUntil([&] { return text() == QStringLiteral("first"); }, 20000));

    // Typing in the editor reaches the window without a command.
    f->Editor->SetCurrentPosition(QPoint(int(QStringLiteral("<p id=\"t\">first").size()), 0));
    for (QChar c : QStringLiteral("!"))
        f->Editor->KeyPressChar(c);
    EXPECT_TRUE(waitUntil([&] { return text() == QStringLiteral("first!"); }, 20000));
}

TEST_F(SeparatePreview, ThePlacementIsKeptUnderTheProgramsKey)
{
    useRecorders();
    openShown("place.html", "<p>x</p>\n");
    TfmPreview *w = TfmPreview::ShowPreviewWindow(nullptr);
    // No placement stored yet: the window asks to be maximised.
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    TfmPreview::Free();

    foundation::TRegistryAPI registry;
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\Tools\\Preview")));
    ASSERT_TRUE(registry.OpenKey(QLatin1String(foundation::kOptionsKey) + "Tools\\Preview", false));
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("Maximized")));
}

// The page's first load makes the window's handle anew (the browser needs
// another kind of surface), after the window manager was asked to maximise
// it; the new handle must be maximised too.
TEST_F(SeparatePreview, FirstOpensMaximisedUnderAWindowManagerInner)
{
    if (qEnvironmentVariable("CORVANE_X11_PREVIEW_MAXIMISED_CHILD") != "1")
        GTEST_SKIP() << "runs inside PreviewWindowOnX11.FirstOpensMaximised";
    ResetPreviewEngineFactory();
    openShown("max.html", "<p id=\"t\">page</p>\n");
    TfmPreview *w = TfmPreview::ShowPreviewWindow(nullptr);
    auto *view = dynamic_cast<QWebEngineView *>(w->Engine() ? w->Engine()->Widget() : nullptr);
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitUntil(
        [&] {
            return eval(view, QStringLiteral("document.getElementById('t')?'1':''")).toString() ==
                   QStringLiteral("1");
        },
        20000));
    const QRect desktop = w->screen()->availableGeometry();
    auto fills = [&] { return w->isMaximized() && w->frameGeometry().width() >= desktop.width(); };
    EXPECT_TRUE(waitUntil(fills, 10000)) << w->frameGeometry().width() << " of " << desktop.width();
    // And it stays so through the next load.
    EXPECT_TRUE(page_waits::loads(view, [&] { w->RefreshBrowsers(true, false); }));
    EXPECT_TRUE(waitUntil(fills, 5000));
}

TEST(PreviewWindowOnX11, FirstOpensMaximised)
{
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "SeparatePreview.FirstOpensMaximisedUnderAWindowManagerInner",
        "CORVANE_X11_PREVIEW_MAXIMISED_CHILD", 120000, true);
    ASSERT_TRUE(run.Started) << "needs Xvfb, xprop and openbox (tools/packages.txt)";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

namespace {

class PreviewPane : public DocFixture {
protected:
    void TearDown() override
    {
        DocFixture::TearDown();
        ResetPreviewEngineFactory();
    }
};

// Where the X server has a window: its map state and its place on the screen.
struct TXWindow {
    bool Viewable = false;
    QPoint At{-1, -1};
};
TXWindow xWindow(WId Id)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(Id)});
    info.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto number = [&out](const char *Label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(Label) + QStringLiteral(":\\s*(-?\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {out.contains(QLatin1String("IsViewable")),
            QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"))};
}

} // namespace

// The page beside the code draws in a window of its own inside the preview pane. A window
// manager, which takes the showing of top-level windows on itself, must not leave that
// window hidden (a blank preview) or put it elsewhere on the desktop, for the first
// document's page or the next one's.
TEST_F(PreviewPane, ThePageShowsInItsPaneUnderAWindowManagerInner)
{
    if (qEnvironmentVariable("CORVANE_X11_PREVIEW_PANE_CHILD") != "1")
        GTEST_SKIP() << "runs inside PreviewPaneOnX11.ThePageShowsInItsPane";
    ResetPreviewEngineFactory();
    for (const char *name : {"one.html", "two.html"}) {
        TChildForm *f = openShown(QString::fromLatin1(name), "<p id=\"t\">page</p>\n");
        ASSERT_TRUE(f);
        f->resize(900, 700);
        f->TabSetChange(kTabHSplit);
        auto *view = dynamic_cast<QWebEngineView *>(
            f->PreviewEngine() ? f->PreviewEngine()->Widget() : nullptr);
        ASSERT_TRUE(view) << name;
        EXPECT_TRUE(waitUntil(
            [&] {
                return eval(view, QStringLiteral("document.getElementById('t')?'1':''"))
                           .toString() == QStringLiteral("1");
            },
            20000))
            << name;
        QWidget *own = view->window();
        ASSERT_NE(own, f->window()) << name << ": the page has a window of its own";
        // The site the window belongs to says where the pane is.
        auto *site =
            qobject_cast<QWidget *>(own->property("corvaneBrowserSite").value<QObject *>());
        ASSERT_TRUE(site) << name;
        // Placed as the X server has it, against the document window as the X server has
        // it: the page's window lies where the pane is in that window.
        const QPoint inWindow = site->mapTo(f->window(), QPoint(0, 0));
        TXWindow x, outer;
        const bool placed = waitUntil(
            [&] {
                x = xWindow(own->winId());
                outer = xWindow(f->window()->winId());
                return x.Viewable && x.At - outer.At == inWindow;
            },
            5000);
        EXPECT_TRUE(placed) << name << ": viewable " << x.Viewable << " at "
                            << (x.At - outer.At).x() << "," << (x.At - outer.At).y()
                            << " in the window, the pane at " << inWindow.x() << ","
                            << inWindow.y();
    }
}

TEST(PreviewPaneOnX11, ThePageShowsInItsPane)
{
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "PreviewPane.ThePageShowsInItsPaneUnderAWindowManagerInner",
        "CORVANE_X11_PREVIEW_PANE_CHILD", 120000, true);
    ASSERT_TRUE(run.Started) << "needs Xvfb, xwininfo and openbox (tools/packages.txt)";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}
