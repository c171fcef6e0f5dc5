// The preview in the document window. With a recording engine: how refreshes
// choose between loading and reloading, the engine fallback, the source box,
// sizes and the developer tools panel. With the real browser and a web server
// on 127.0.0.1: scroll positions across loads, the element at the caret
// marked in the page, clicks in the page moving the caret, Markdown blocks,
// refused file requests, pop-ups and zoom keys.

#include "DocFixture.h"
#include "PageWaits.h"
#include "RecordingEngine.h"

#include "documents/preview/pagescheme.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewpage.h"
#include "documents/preview/previewsync.h"
#include "editor/EasyEditSource.h"
#include "foundation/stringsu.h"

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>

#ifdef CORVANE_HAVE_HTTPSERVER
#include <QHttpServer>
#include <QHttpServerResponse>
#endif

#include <functional>
#include <memory>

using namespace documents;

namespace {

using page_waits::eval;
using page_waits::loads;
using page_waits::waitUntil;

class PreviewWindow : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        ShellHooks().SetEditorFocus = [] {};
    }
    void TearDown() override
    {
        DocFixture::TearDown();
        ResetPreviewEngineFactory();
        TPageHost::OpenOutside() = [](const QUrl &) { return false; };
    }

    // The engines are recorders; Refuse lists the choices that cannot be made.
    void useRecorders(QList<TPreviewBrowser> Refuse = {})
    {
        UseRecordingEngines(&recorder, Refuse);
    }

    TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = write(Name, Text);
        EXPECT_TRUE(OpenFile(file, false));
        TChildForm *f = FindDocumentByFileName(file);
        f->resize(1000, 700);
        f->Show();
        return f;
    }

    TRecordingEngine *recorder = nullptr;
};

// The real browser of a window.
QWebEngineView *viewOf(TChildForm *F)
{
    return F->PreviewEngine() ? dynamic_cast<QWebEngineView *>(F->PreviewEngine()->Widget())
                              : nullptr;
}

// The centre of an element of the page, in the view's coordinates.
QPoint centreOf(QWebEngineView *View, const QString &Selector)
{
    const QVariantList xy =
        eval(View, QStringLiteral("(function(){var r=document.querySelector(%1)"
                                  ".getBoundingClientRect();return [r.left+r.width/2,"
                                  "r.top+r.height/2];})()")
                       .arg(QStringLiteral("'") + Selector + QStringLiteral("'")))
            .toList();
    return xy.size() == 2 ? QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble())) : QPoint();
}

void clickAt(QWebEngineView *View, QPoint At)
{
    QWidget *target = View->focusProxy() ? View->focusProxy() : View;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, At);
}

// True once the mark stands exactly over the element Selector names.
bool markedOver(QWebEngineView *View, const QString &Selector)
{
    return waitUntil([&] {
        return eval(View,
                    QStringLiteral("(function(){var b=document.querySelector('mz-xray-box');"
                                   "var e=document.querySelector('%1');"
                                   "if(!b||!e||b.style.display==='none')return false;"
                                   "var x=b.getBoundingClientRect(),y=e.getBoundingClientRect();"
                                   "return Math.abs(x.top-y.top)<1&&Math.abs(x.left-y.left)<1"
                                   "&&Math.abs(x.width-y.width)<1;})()")
                        .arg(Selector))
            .toBool();
    });
}

const QByteArray kParagraphs = "<!DOCTYPE html>\n<html>\n<body>\n"
                               "<p>one</p>\n"
                               "<div><p>two</p></div>\n"
                               "<ul><li>first</li><li>second</li></ul>\n"
                               "<p id=\"third\">three</p>\n"
                               "</body>\n</html>\n";

} // namespace

// ---------------------------------------------------------------------------
// With a recording engine

TEST_F(PreviewWindow, RefreshLoadsANewAddressAndReloadsTheSameOne)
{
    useRecorders();
    TChildForm *f = open("site/index.html", "<p>saved</p>\n");
    f->TabSetChange(kTabHSplit);
    ASSERT_TRUE(recorder);
    // Opening the view loads the document itself, from the top.
    EXPECT_EQ(recorder->Log, QStringList{"navigate " + f->FName});

    recorder->Log.clear();
    type(f, "x");
    f->ActRefreshExecute();
    const QString copy = f->PName;
    EXPECT_NE(copy, f->FName);
    EXPECT_EQ(recorder->Log, QStringList{"navigate+scroll " + copy});
    EXPECT_FALSE(f->NeedRefresh);

    // The same copy again: the page reloads.
    recorder->Log.clear();
    type(f, "y");
    f->ActRefreshExecute();
    EXPECT_EQ(recorder->Log, QStringList{"reload"});

    // Saved: the engine still shows the copy, so the document file loads.
    ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
    recorder->Log.clear();
    f->ActRefreshExecute();
    EXPECT_EQ(recorder->Log, QStringList{"navigate+scroll " + f->FName});

    // Nothing refreshes in the code view.
    f->TabSetChange(kTabCode);
    recorder->Log.clear();
    f->ActRefreshExecute();
    EXPECT_TRUE(recorder->Log.isEmpty());
    EXPECT_FALSE(f->RefreshIfPreviewVisible());
}

TEST_F(PreviewWindow, BackToCodeBlanksThePreview)
{
    useRecorders();
    TChildForm *f = open("a.html", "<p>a</p>\n");
    f->TabSetChange(kTabPreview);
    EXPECT_FALSE(f->Editor->isEnabled());
    EXPECT_FALSE(f->Editor->isVisibleTo(f));
    f->TabSetChange(kTabCode);
    EXPECT_TRUE(f->Editor->isEnabled());
    EXPECT_EQ(recorder->Log.last(), QStringLiteral("navigate about:blank"));
    EXPECT_FALSE(recorder->isVisibleTo(f));
}

// The page takes an edit in place one update at a time: a refresh asked while
// the page has not answered waits, and once it answers the latest text is
// worked out against what the page then shows. An answer owed from before a
// load is about text the page no longer shows: it is dropped, whatever it says.
TEST_F(PreviewWindow, InPlaceUpdatesGoOneAtATimeAndAnswersFromBeforeALoadAreDropped)
{
    useRecorders();
    TChildForm *f = open("site/index.html", "<p>hi</p>\n");
    f->TabSetChange(kTabHSplit);
    ASSERT_TRUE(recorder);
    recorder->HoldUpdates = true;
    // The first edit moves the preview to the document's copy.
    type(f, "a");
    f->RefreshEditedPreview();
    ASSERT_TRUE(recorder->Log.last().startsWith("navigate"));
    const QString loaded = f->PreviewPageText;
    recorder->Log.clear();

    type(f, "b");
    f->RefreshEditedPreview();
    const QString b = f->PreviewPageText;
    ASSERT_EQ(recorder->Updates.size(), 1);
    EXPECT_EQ(recorder->Updates[0].From, loaded);
    EXPECT_EQ(recorder->Updates[0].To, b);
    // Two more edits before the page answered: neither is sent yet.
    type(f, "c");
    f->RefreshEditedPreview();
    type(f, "d");
    f->RefreshEditedPreview();
    const QString d = f->PreviewPageText;
    EXPECT_EQ(recorder->Updates.size(), 1);
    recorder->Updates[0].Done(true);
    // The latest text, against the one the page now shows.
    ASSERT_EQ(recorder->Updates.size(), 2);
    EXPECT_EQ(recorder->Updates[1].From, b);
    EXPECT_EQ(recorder->Updates[1].To, d);
    EXPECT_TRUE(recorder->Log.isEmpty()) << recorder->Log.join(", ").toStdString();

    // A reload while that answer is owed; then an edit waits for nothing.
    type(f, "e");
    f->ActRefreshExecute();
    ASSERT_EQ(recorder->Log, QStringList{"reload"});
    const QString reloaded = f->PreviewPageText;
    type(f, "f");
    f->RefreshEditedPreview();
    ASSERT_EQ(recorder->Updates.size(), 3);
    EXPECT_EQ(recorder->Updates[2].From, reloaded);
    // The old answer, a refusal: no reload for it, and the page's text stays.
    recorder->Updates[1].Done(false);
    EXPECT_EQ(recorder->Log, QStringList{"reload"});
    recorder->Updates[2].Done(true);
    type(f, "g");
    f->RefreshEditedPreview();
    ASSERT_EQ(recorder->Updates.size(), 4);
    EXPECT_EQ(recorder->Updates[3].From, recorder->Updates[2].To);
    // Nor does an old answer that the update went through count.
    type(f, "h");
    f->ActRefreshExecute();
    const QString reloadedAgain = f->PreviewPageText;
    recorder->Updates[3].Done(true);
    type(f, "i");
    f->RefreshEditedPreview();
    ASSERT_EQ(recorder->Updates.size(), 5);
    EXPECT_EQ(recorder->Updates[4].From, reloadedAgain);
}

TEST_F(PreviewWindow, AnEngineThatCannotBeMadeHandsOverToTheNext)
{
    useRecorders({pbEdge});
    foundation::Options.Tools.PreviewBrowser = pbEdge;
    TChildForm *f = open("a.html", "<p>a</p>\n");
    f->TabSetChange(kTabVSplit);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->Kind(), pbWebkit);
    EXPECT_EQ(f->FormPreviewBrowser, pbWebkit);
    EXPECT_EQ(foundation::Options.Tools.PreviewBrowser, int(pbWebkit));
    EXPECT_FALSE(f->ActEdge->isEnabled());
    EXPECT_TRUE(f->ActWebkit->isChecked());

    // Edge keeps its developer tools in a window of their own.
    useRecorders();
    f->ActEdge->setEnabled(true);
    f->ActEdge->trigger();
    ASSERT_EQ(recorder->Kind(), pbEdge);
    f->ActDevTools->trigger();
    EXPECT_TRUE(recorder->Log.contains("tools window"));
    EXPECT_FALSE(f->ActDevTools->isChecked());

    // Chromium's sit beside the preview; closing them takes the tick away.
    f->ActWebkit->trigger();
    f->ActDevTools->trigger();
    EXPECT_TRUE(recorder->Log.contains("tools beside"));
    EXPECT_TRUE(f->ActDevTools->isChecked());
    f->HideDevTools();
    EXPECT_FALSE(f->ActDevTools->isChecked());
}

TEST_F(PreviewWindow, TheSourceBoxActsOnEnterAndNamesMissingFiles)
{
    useRecorders();
    TChildForm *f = open("a.html", "<p>a</p>\n");
    f->TabSetChange(kTabHSplit);
    recorder->Log.clear();
    QComboBox *box = f->cbxFileLocation;
    ASSERT_TRUE(box->isEditable());
    EXPECT_EQ(box->itemText(0), QStringLiteral("Generate preview file"));

    // Typing alone loads nothing; Enter loads the address.
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("127.0.0.1:9/page"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder->Log.isEmpty());
    EXPECT_TRUE(f->BlockEditorAutoFocus); // the box keeps the focus while loads finish
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    waitUntil([&] { return !recorder->Log.isEmpty(); }, 2000);
    EXPECT_EQ(recorder->Log, QStringList{"navigate http://127.0.0.1:9/page"});
    EXPECT_EQ(f->PName, QStringLiteral("http://127.0.0.1:9/page"));
    EXPECT_EQ(f->PreviewFileText(), QStringLiteral("127.0.0.1:9/page"));

    // A local path that does not exist is reported, not sent to the web.
    recorder->Log.clear();
    // ... in the interface language.
    const QString english = foundation::FileNotFound;
    foundation::FileNotFound = QStringLiteral("Datei %s nicht gefunden.");
    box->setEditText(path("nowhere.html"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    waitUntil([&] { return !messages.isEmpty(); }, 2000);
    foundation::FileNotFound = english;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Datei %1 nicht gefunden.").arg(path("nowhere.html")));
    EXPECT_TRUE(recorder->Log.isEmpty());

    // The first entry goes back to the generated preview.
    box->setCurrentIndex(0);
    emit box->activated(0);
    waitUntil([&] { return !recorder->Log.isEmpty(); }, 2000);
    EXPECT_EQ(recorder->Log, QStringList{"navigate+scroll " + f->FName});
    EXPECT_TRUE(f->PreviewFileText().isEmpty());
}

TEST_F(PreviewWindow, AStyleSheetInAChosenPageShowsEveryEdit)
{
    useRecorders();
    const QByteArray pageBytes = "<html><head><link rel=\"stylesheet\" href=\"css/site.css\">"
                                 "</head><body><img src=\"img/logo.png\"></body></html>";
    const QString page = write("site/index.html", pageBytes);
    TChildForm *f = open("site/css/site.css", "p { color: red; }\n");
    f->TabSetChange(kTabHSplit);
    recorder->Log.clear();
    f->cbxFileLocation->setEditText(page);
    QTest::keyClick(f->cbxFileLocation->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !recorder->Log.isEmpty(); }, 2000));

    // A copy beside the page (its relative links resolve), never the page itself.
    const QString copy = f->PName;
    EXPECT_TRUE(IsGeneratedFile(copy));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(page).absolutePath());
    EXPECT_EQ(recorder->Log, QStringList{"navigate+scroll " + copy});
    EXPECT_TRUE(testing_support::readFile(copy).contains("p { color: red; }"));

    // An unsaved edit reaches the copy at the next refresh.
    type(f, QStringLiteral("h1 { margin: 0; }\n"));
    recorder->Log.clear();
    f->ActRefreshExecute();
    EXPECT_EQ(f->PName, copy);
    EXPECT_EQ(recorder->Log, QStringList{"reload"});
    EXPECT_TRUE(testing_support::readFile(copy).contains("h1 { margin: 0; }"));
    EXPECT_EQ(testing_support::readFile(page), pageBytes);

    // Back to the generated page of samples.
    f->cbxFileLocation->setCurrentIndex(0);
    emit f->cbxFileLocation->activated(0);
    ASSERT_TRUE(waitUntil([&] { return f->PName != copy; }, 2000));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(QFileInfo(f->PName).absolutePath(), QFileInfo(f->FName).absolutePath());
}

// Where the engine's view stands on the scroll box's canvas.
QRect placed(QWidget *View, TChildForm *F)
{
    return QRect(View->mapTo(F->ScrollBox->widget(), QPoint(0, 0)), View->size());
}

TEST_F(PreviewWindow, DeviceSizesPlaceThePreviewBesideTheRulers)
{
    useRecorders();
    TChildForm *f = open("a.html", "<p>a</p>\n");
    f->TabSetChange(kTabVSplit);
    f->SetRulersVisible(true);
    QCoreApplication::processEvents();
    f->SetPreviewSize(QStringLiteral("1024 x 768 - Tablet"));
    QCoreApplication::processEvents();
    EXPECT_EQ(placed(recorder, f), QRect(20, 20, 1024, 768)); // bigger than the box
    EXPECT_EQ(f->PaintBoxX->geometry(), QRect(0, 0, 1044, 20));
    EXPECT_EQ(f->ScrollBox->widget()->size(), QSize(1044, 788));

    f->SetPreviewSize(QStringLiteral("Tablet - 1024 x 768"));
    QCoreApplication::processEvents();
    const QSize box = f->ScrollBox->viewport()->size();
    EXPECT_EQ(placed(recorder, f), QRect(20, 20, box.width() - 20, box.height() - 20));

    // The size menu lists the shipped sizes between its two fixed entries.
    QMenu *tools = f->PreviewToolsMenu();
    ASSERT_TRUE(tools);
    emit tools->aboutToShow();
    QStringList captions;
    for (QAction *a : tools->actions())
        if (a->menu())
            for (QAction *s : a->menu()->actions())
                captions << s->text();
    ASSERT_GE(captions.size(), 4);
    EXPECT_EQ(captions.first(), QStringLiteral("Fit to Window"));
    EXPECT_EQ(captions.last(), QStringLiteral("Custom..."));
    EXPECT_TRUE(captions.contains(QStringLiteral("1024 x 768 - iPad landscape")));

    ShellHooks().InputQuery = [](const QString &Prompt, QString &Value) {
        EXPECT_EQ(Prompt, QStringLiteral("Enter custom preview size:"));
        EXPECT_EQ(Value, QStringLiteral("360 x 640"));
        Value = QStringLiteral("300 x 200");
        return true;
    };
    f->ActPreviewSizeCustom->trigger();
    EXPECT_EQ(recorder->size(), QSize(300, 200));
}

TEST_F(PreviewWindow, AStyleSheetPreviewJumpsToTheRuleAtTheCaret)
{
    useRecorders();
    TChildForm *f = open("a.css", "body { margin: 0; }\n.card { padding: 1em; }\n");
    f->TabSetChange(kTabHSplit);
    recorder->Log.clear();
    f->Editor->SetCurrentPosition(QPoint(10, 1)); // inside the braces of .card
    f->SyncCssPreviewToRule();
    ASSERT_EQ(recorder->Log.size(), 1);
    EXPECT_TRUE(recorder->Log[0].startsWith("navigate file://")) << recorder->Log[0].toStdString();
    EXPECT_TRUE(recorder->Log[0].endsWith("#1")) << recorder->Log[0].toStdString();

    recorder->Log.clear();
    f->Editor->SetCurrentPosition(QPoint(2, 1)); // on the selector
    f->SyncCssPreviewToRule();
    EXPECT_TRUE(recorder->Log.isEmpty());
}

// The jump reads the sheet's beginning through the line store, never its whole text, and
// follows an edit before the caret.
TEST_F(PreviewWindow, AStyleSheetPreviewJumpsWithoutCopyingTheSheet)
{
    useRecorders();
    QByteArray sheet;
    for (int i = 0; i < 50000; ++i)
        sheet += ".r" + QByteArray::number(i) + " { color: red; }\n";
    TChildForm *f = open("big.css", sheet);
    f->TabSetChange(kTabHSplit);
    const editor::TEasyStrings &lines = *f->Editor->Lines();
    const qint64 reads = lines.WholeTextReads();
    const auto jumpFrom = [&](int Line) {
        recorder->Log.clear();
        f->Editor->SetCurrentPosition(QPoint(14, Line)); // on "color"
        f->SyncCssPreviewToRule();
        return recorder->Log.isEmpty() ? QString() : recorder->Log.last().section('#', -1);
    };
    EXPECT_EQ(jumpFrom(3), "3");
    EXPECT_EQ(jumpFrom(40000), "40000");
    EXPECT_EQ(lines.WholeTextReads(), reads);

    f->Editor->SetCurrentPosition(QPoint(0, 0));
    for (QChar c : QStringLiteral("x { top: 0; }"))
        f->Editor->KeyPressChar(c);
    const QString rule = jumpFrom(4);
    EXPECT_EQ(lines.WholeTextReads(), reads);
    EXPECT_EQ(rule, QString::number(CssRuleAtCaret(f->TextWithBreaks(), f->Editor->GetSelStart())));
    EXPECT_EQ(rule, "5") << "the rule typed before .r0 counts";
}

// ---------------------------------------------------------------------------
// With the real browser

#ifdef CORVANE_HAVE_HTTPSERVER

namespace {

QByteArray tallPage(const char *Title)
{
    return QByteArray("<!DOCTYPE html><html><head><title>") + Title +
           "</title></head><body style=\"height:4000px;width:3000px\"><p>" + Title +
           "</p></body></html>";
}

} // namespace

TEST_F(PreviewWindow, LoadsKeepTheScrollPositionWhenAsked)
{
    QHttpServer server;
    server.route("/a", [] { return QHttpServerResponse("text/html", tallPage("a")); });
    server.route("/b", [] { return QHttpServerResponse("text/html", tallPage("b")); });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    TChildForm *f = open("a.html", "<p>a</p>\n");
    f->InitPreviewBrowser();
    QWebEngineView *view = viewOf(f);
    ASSERT_TRUE(view);
    // The view's own first load ends before the test's loads start.
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    ASSERT_TRUE(loads(view, [&] { f->WebBrowserNavigate(base + "a", false); }));
    eval(view, QStringLiteral("window.scrollTo(40, 300)"));
    ASSERT_TRUE(waitUntil([&] { return eval(view, "window.pageYOffset").toInt() == 300; }));

    ASSERT_TRUE(loads(view, [&] { f->WebBrowserNavigate(base + "b", true); }));
    EXPECT_EQ(view->title(), QStringLiteral("b"));
    EXPECT_TRUE(waitUntil([&] {
        return eval(view, "[window.pageXOffset, window.pageYOffset]").toList() ==
               QVariantList{40, 300};
    }));

    // Without keeping it, the next page starts at the top.
    ASSERT_TRUE(loads(view, [&] { f->WebBrowserNavigate(base + "a", false); }));
    EXPECT_EQ(eval(view, "window.pageYOffset").toInt(), 0);

    // A refresh of an edited document keeps it too, when it navigates to the
    // document's copy and when it reloads that copy.
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    eval(view, QStringLiteral("window.scrollTo(0, 0)"));
    type(f, QStringLiteral("<div style=\"height:3000px\"></div>"));
    ASSERT_TRUE(loads(view, [&] { f->ActRefreshExecute(); }));
    EXPECT_EQ(FileUrlOf(view->url()), QUrl::fromLocalFile(f->PName));
    EXPECT_GT(eval(view, "document.documentElement.scrollHeight").toInt(), 3000);
    eval(view, QStringLiteral("window.scrollTo(0, 250)"));
    ASSERT_TRUE(waitUntil([&] { return eval(view, "window.pageYOffset").toInt() == 250; }));
    type(f, QStringLiteral("y"));
    ASSERT_TRUE(loads(view, [&] { f->ActRefreshExecute(); }));
    EXPECT_TRUE(waitUntil([&] { return eval(view, "window.pageYOffset").toInt() == 250; }));
    EXPECT_TRUE(eval(view, "document.body.textContent").toString().startsWith("y"));
}

#endif

// A refresh after typing: the page on screen takes the change where it
// stands. It is never blank, never without its picture, never back at the top
// between the old text and the new, and fetches nothing again; a page whose
// scripts must run again is loaded again instead.
TEST_F(PreviewWindow, ATypedChangeReachesThePageWithoutABlankFrame)
{
    write("site/pic.png", page_waits::pngOf(QSize(200, 80), Qt::darkBlue));
    QByteArray sections;
    for (int i = 0; i < 40; ++i)
        sections += "<section><h2>Part " + QByteArray::number(i) + "</h2><p>Text.</p></section>\n";
    const struct {
        const char *Name;
        QByteArray Head;
        bool InPlace;
    } cases[] = {
        {"a page of markup and style", "<style>h2 { color: #333; }</style>\n", true},
        {"a page with a script", "<script>document.title = 'scripted';</script>\n", false},
    };
    foundation::Options.Settings.PreviewTimer = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Line 5 holds the first section.
        const QByteArray page =
            "<!DOCTYPE html>\n<html>\n<head>\n" + c.Head +
            "</head>\n<body><img src=\"pic.png\" width=\"200\" height=\"80\">\n" + sections +
            "</body>\n</html>\n";
        TChildForm *f = open(QStringLiteral("site/page%1.html").arg(c.InPlace), page);
        ASSERT_TRUE(f);
        f->InitPreviewBrowser();
        QWebEngineView *view = viewOf(f);
        ASSERT_TRUE(view);
        ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
        // The first edit moves the preview to the document's copy.
        f->Editor->SetCurrentPosition(QPoint(0, 7));
        f->Editor->KeyPressChar(u' ');
        ASSERT_TRUE(loads(
            view, [&] {}, 15000));
        ASSERT_TRUE(waitUntil([&] {
            return eval(view, "document.images.length && document.images[0].complete").toBool();
        }));
        eval(view, QStringLiteral("window.scrollTo(0, 300)"));
        // Every frame the page draws from now on is noted: 1 for a body with
        // content, 2 more for the picture drawn.
        eval(view,
             QStringLiteral("window.__kept = 1; window.__frames = []; window.__pictures ="
                            " performance.getEntriesByType('resource').length;"
                            "(function note() { var i = document.images[0];"
                            " window.__frames.push((document.body && document.body.children.length"
                            " ? 1 : 0) + (i && i.complete && i.naturalWidth ? 2 : 0));"
                            " requestAnimationFrame(note); })();"));
        ASSERT_TRUE(waitUntil([&] { return eval(view, "window.pageYOffset").toInt() == 300; }));

        // A word typed into the second part; the refresh timer takes it to the page.
        f->Editor->SetCurrentPosition(QPoint(15, 8));
        for (QChar ch : QStringLiteral("Edited"))
            f->Editor->KeyPressChar(ch);
        ASSERT_TRUE(waitUntil(
            [&] { return eval(view, "document.body.textContent").toString().contains("Edited"); },
            15000));
        QTest::qWait(200);
        if (c.InPlace) {
            EXPECT_EQ(eval(view, "window.__kept").toInt(), 1) << "the page was loaded again";
            const QVariantList frames = eval(view, "window.__frames").toList();
            EXPECT_GT(frames.size(), 1);
            for (const QVariant &frame : frames)
                EXPECT_EQ(frame.toInt(), 3) << "a frame without the body or its picture";
            EXPECT_EQ(eval(view, "window.pageYOffset").toInt(), 300);
            EXPECT_EQ(eval(view, "performance.getEntriesByType('resource').length").toInt(),
                      eval(view, "window.__pictures").toInt())
                << "the picture was fetched again";
        } else {
            // Loaded again, its scripts ran, and it stands where it was scrolled to.
            EXPECT_FALSE(eval(view, "window.__kept").isValid());
            EXPECT_EQ(view->title(), QStringLiteral("scripted"));
            EXPECT_TRUE(waitUntil([&] { return eval(view, "window.pageYOffset").toInt() == 300; }));
        }
        closeAll();
    }
}

// Refresh Preview (F5) loads the page again. What the view shows meanwhile,
// looked at as fast as it can be, is the old page until the new one is drawn
// whole: no look finds the page without its pictures (the loaded page drew
// its text before them). The new text does reach the screen.
TEST_F(PreviewWindow, RefreshPreviewNeverShowsThePageWithoutItsPictures)
{
    const QColor pictureColour(0x20, 0xa0, 0x40);
    write("site/logo.png", page_waits::pngOf(QSize(120, 120), pictureColour));
    write("site/hero.png", page_waits::pngOf(QSize(300, 100), pictureColour));
    QByteArray page = "<!DOCTYPE html>\n<html>\n<head>\n<style>"
                      ".hero { height: 100px; background: url(hero.png); }</style>\n</head>\n"
                      "<body><img src=\"logo.png\" width=\"120\" height=\"120\">\n"
                      "<div class=\"hero\"></div>\n<p id=\"t\">Text</p>\n";
    for (int i = 0; i < 30; ++i)
        page += "<p>A line of the page.</p>\n";
    page += "</body>\n</html>\n";
    TChildForm *f = open("site/pictures.html", page);
    ASSERT_TRUE(f);
    f->resize(900, 700);
    f->InitPreviewBrowser();
    QWebEngineView *view = viewOf(f);
    ASSERT_TRUE(view);
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    const auto pictureShare = [&] {
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                n += (line[x] & 0xFFFFFF) == (pictureColour.rgb() & 0xFFFFFF);
        }
        return n;
    };
    int pictures = 0;
    ASSERT_TRUE(waitUntil([&] { return (pictures = pictureShare()) > 20000; }));

    // The first edit moves the preview to the document's copy; later refreshes
    // load that copy again.
    f->Editor->SetCurrentPosition(QPoint(0, 8));
    f->Editor->KeyPressChar(u' ');
    f->RefreshTimer.stop();
    ASSERT_TRUE(loads(view, [&] { f->ActRefreshExecute(); }));
    ASSERT_TRUE(waitUntil([&] { return pictureShare() >= pictures * 9 / 10; }));

    // A page that changed is drawn anew; one that comes back exactly as it was
    // looks like the frame held all along, which proves nothing of the new page.
    const struct {
        const char *Name;
        bool Typed;
    } cases[] = {{"a word typed", true}, {"nothing typed", false}};
    auto *engine = dynamic_cast<TWebEnginePreview *>(f->PreviewEngine());
    ASSERT_TRUE(engine);
    int looks = 0, without = 0;
    for (int round = 0; round < 8; ++round) {
        const auto &c = cases[round % 2];
        SCOPED_TRACE(c.Name);
        const QString word = QStringLiteral("Round%1").arg(round);
        if (c.Typed) {
            f->Editor->SetCurrentPosition(QPoint(int(std::string("<p id=\"t\">").size()), 7));
            for (QChar ch : word)
                f->Editor->KeyPressChar(ch);
        }
        f->RefreshTimer.stop();
        eval(view, QStringLiteral("window.__kept = 1"));
        QElapsedTimer t;
        t.start();
        f->ActRefreshExecute();
        bool reached = !c.Typed;
        while (t.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ++looks;
            without += pictureShare() < pictures * 9 / 10;
            if (!reached &&
                eval(view, "document.getElementById('t').textContent").toString().startsWith(word))
                reached = true;
        }
        EXPECT_TRUE(reached) << word.toStdString();
        EXPECT_FALSE(eval(view, "window.__kept").isValid()) << "the page was not loaded again";
        EXPECT_FALSE(engine->HoldsFrame());
    }
    EXPECT_EQ(without, 0) << "looks without the pictures, of " << looks;
    EXPECT_TRUE(waitUntil([&] { return pictureShare() >= pictures * 9 / 10; }));
    closeAll();
}

// Refreshes that follow each other before the page answered the first: each
// is worked out against what the page then shows, so the page ends with the
// editor's text. A letter typed and taken back again at once leaves "hi".
TEST_F(PreviewWindow, RefreshesAskedBeforeThePageAnswersEndOnTheEditorsText)
{
    TChildForm *f = open(QStringLiteral("site/hi.html"),
                         "<!DOCTYPE html>\n<html>\n<body>\n<p>hi</p>\n</body>\n</html>\n");
    ASSERT_TRUE(f);
    f->InitPreviewBrowser();
    QWebEngineView *view = viewOf(f);
    ASSERT_TRUE(view);
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    // The first edit moves the preview to the document's copy.
    f->Editor->SetCurrentPosition(QPoint(0, 6));
    f->Editor->KeyPressChar(u' ');
    ASSERT_TRUE(loads(view, [&] { f->RefreshEditedPreview(); }));
    eval(view, QStringLiteral("window.__kept = 1"));
    const QString paragraph = QStringLiteral("document.querySelector('p').textContent");
    ASSERT_EQ(eval(view, paragraph).toString(), "hi");

    const struct {
        const char *Name;
        QString Keys; // "<" takes the letter before the caret back
        const char *Shown;
    } cases[] = {
        {"a letter typed and taken back", QStringLiteral("x<"), "hi"},
        {"three letters, one taken back", QStringLiteral("abc<"), "hiab"},
        {"the letters taken back again", QStringLiteral("<<"), "hi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A refresh after every key, none waiting for the page.
        for (QChar key : c.Keys) {
            const int end = int(f->Editor->Lines()->GetStr(3).indexOf(QLatin1String("</p>")));
            f->Editor->SetCurrentPosition(QPoint(end, 3));
            if (key == u'<')
                QTest::keyClick(f->Editor, Qt::Key_Backspace);
            else
                f->Editor->KeyPressChar(key);
            f->RefreshEditedPreview();
        }
        ASSERT_EQ(f->Editor->Lines()->GetStr(3).toStdString(),
                  "<p>" + std::string(c.Shown) + "</p>");
        EXPECT_TRUE(waitUntil([&] { return eval(view, paragraph).toString() == c.Shown; }, 5000))
            << eval(view, paragraph).toString().toStdString();
        QTest::qWait(300);
        EXPECT_EQ(eval(view, paragraph).toString().toStdString(), c.Shown);
        EXPECT_EQ(eval(view, "window.__kept").toInt(), 1) << "the page was loaded again";
    }
}

TEST_F(PreviewWindow, TheElementAtTheCaretIsMarkedInThePage)
{
    foundation::Options.Tools.PreviewSynch = true;
    TChildForm *f = open("marks.html", kParagraphs);
    EXPECT_TRUE(f->ActSynchronize->isChecked());
    QWebEngineView *view = nullptr;
    f->TabSetChange(kTabCode);
    f->InitPreviewBrowser();
    view = viewOf(f);
    ASSERT_TRUE(view);
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    ASSERT_TRUE(f->IsSyncApplicable());

    // In the third paragraph: "(//p)[3]" names it, and the page marks it.
    const int third = int(f->TextWithBreaks().indexOf(QLatin1String("three")));
    f->Editor->SetSelStart(third + 2);
    f->EditorClick();
    EXPECT_TRUE(markedOver(view, QStringLiteral("#third")));
    EXPECT_EQ(eval(view, "document.getElementsByTagName('mz-xray-box').length").toInt(), 1);

    // A caret moved by keys follows after a short pause.
    const int two = int(f->TextWithBreaks().indexOf(QLatin1String("two")));
    f->Editor->SetSelStart(two);
    EXPECT_TRUE(markedOver(view, QStringLiteral("div p")));

    // The page's own elements are not counted with the mark: still three paragraphs.
    EXPECT_EQ(
        eval(view, "document.evaluate('count(//p)', document, null, 1, null).numberValue").toInt(),
        3);
}

TEST_F(PreviewWindow, AClickInThePagePutsTheCaretAfterTheStartTag)
{
    foundation::Options.Tools.PreviewSynch = true;
    TChildForm *f = open("click.html", kParagraphs);
    f->InitPreviewBrowser();
    QWebEngineView *view = viewOf(f);
    ASSERT_TRUE(view);
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabVSplit); }));
    // The page script is in place once the load's synchronisation ran.
    ASSERT_TRUE(waitUntil([&] { return eval(view, "!!window.__mzXRay").toBool(); }));

    QStringList console;
    auto *engine = f->PreviewEngine();
    const auto forward = engine->OnConsoleText;
    engine->OnConsoleText = [&](const QString &Text) {
        console << Text;
        forward(Text);
    };
    const QPoint second = centreOf(view, QStringLiteral("li + li"));
    ASSERT_FALSE(second.isNull());
    clickAt(view, second);
    ASSERT_TRUE(waitUntil([&] { return console.contains("MZ Sync:2:li"); }))
        << console.join('|').toStdString();

    const QString text = f->TextWithBreaks();
    const int expected = int(text.indexOf(QLatin1String("second")));
    ASSERT_TRUE(waitUntil([&] { return f->Editor->GetSelStart() == expected; }))
        << f->Editor->GetSelStart() << " " << expected;
    EXPECT_EQ(f->Editor->CurrentPosition(),
              QPoint(int(QStringLiteral("<ul><li>first</li><li>").size()), 5));
    EXPECT_TRUE(markedOver(view, QStringLiteral("li + li")));
    // The jump left a way back.
    EXPECT_GT(f->EditSource().Strings().NavigateBackLines().Count(), 0);

    // Messages while the caret does not follow the page move nothing.
    f->SetSynchronize(false);
    f->Editor->SetSelStart(0);
    f->ConsoleSyncMessage(QStringLiteral("MZ Sync:1:p"));
    EXPECT_EQ(f->Editor->GetSelStart(), 0);
}

TEST_F(PreviewWindow, MarkdownBlocksMapToLinesAfterTheFrontMatter)
{
    foundation::Options.Tools.PreviewSynch = true;
    TChildForm *f = open("notes.md", "---\ntitle: Notes\ntags: x\n---\nFirst block.\n\n"
                                     "Second block.\n\n# Heading\n");
    f->InitPreviewBrowser();
    QWebEngineView *view = viewOf(f);
    ASSERT_TRUE(loads(view, [&] { f->TabSetChange(kTabHSplit); }));
    ASSERT_EQ(f->MarkdownYAMLFrontMatterLines, 4);
    ASSERT_TRUE(waitUntil([&] { return eval(view, "!!window.__mzXRay").toBool(); }));

    // A click on the block of rendered line 1 goes to the document's line 5.
    clickAt(view, centreOf(view, QStringLiteral("[data-source-line=\"1\"]")));
    EXPECT_TRUE(waitUntil([&] { return f->Editor->CurrentPosition().y() == 4; }))
        << f->Editor->CurrentPosition().y();
    EXPECT_FALSE(f->MarkdownPreviewSyncInProgress);
    // The page marks the clicked block itself; the caret move sends nothing back.
    EXPECT_EQ(eval(view, "document.querySelectorAll('.mz-markdown-highlight').length + ':' + "
                         "document.querySelector('.mz-markdown-highlight')"
                         ".getAttribute('data-source-line')")
                  .toString(),
              QStringLiteral("1:1"));

    // A caret inside the front matter highlights the first block.
    f->Editor->SetCurrentPosition(QPoint(0, 2));
    f->SyncPreviewToCaret();
    EXPECT_TRUE(waitUntil([&] {
        return eval(view, "document.querySelector('.mz-markdown-highlight') ? "
                          "document.querySelector('.mz-markdown-highlight')"
                          ".getAttribute('data-source-line') : ''")
                   .toString() == QStringLiteral("1");
    }));
    f->Editor->SetCurrentPosition(QPoint(0, 8));
    f->SyncPreviewToCaret();
    EXPECT_TRUE(waitUntil([&] {
        return eval(view, "document.querySelector('.mz-markdown-highlight').tagName").toString() ==
               QStringLiteral("H1");
    }));
}

#ifdef CORVANE_HAVE_HTTPSERVER

TEST_F(PreviewWindow, FileRequestsToOtherHostsAndPopUpsOfOtherSchemesAreRefused)
{
    QHttpServer server;
    server.route("/target", [] { return QHttpServerResponse("text/html", "<p>target</p>"); });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QString web = QStringLiteral("http://127.0.0.1:%1/target").arg(port);

    write("site/local.css", "body { color: rgb(1, 2, 3); }");
    const QString page = write(
        "site/page.html", "<!DOCTYPE html><html><head>"
                          "<link rel=\"stylesheet\" href=\"file://fileserver/share/remote.css\">"
                          "<link rel=\"stylesheet\" href=\"" +
                              QUrl::fromLocalFile(path("site/local.css")).toEncoded() +
                              "\"></head><body>"
                              "<a id=\"web\" href=\"" +
                              web.toUtf8() +
                              "\" target=\"_blank\" style=\"display:block;height:40px\">web</a>"
                              "<a id=\"ftp\" href=\"ftp://example.com/file\" target=\"_blank\" "
                              "style=\"display:block;height:40px\">ftp</a>"
                              "<a id=\"mail\" href=\"mailto:someone@example.com\" "
                              "style=\"display:block;height:40px\">mail</a>"
                              "<script>window.open('" +
                              web.toUtf8() + "?unasked');</script></body></html>");

    QList<QUrl> outside;
    TPageHost::OpenOutside() = [&](const QUrl &Url) {
        outside << Url;
        return true;
    };
    TWebEnginePreview engine(pbWebkit, nullptr);
    engine.resize(800, 600);
    engine.show();
    QList<QUrl> blocked;
    engine.OnRequestBlocked = [&](const QUrl &Url) { blocked << Url; };
    ASSERT_TRUE(loads(&engine, [&] { engine.Navigate(page, false); }));
    EXPECT_TRUE(waitUntil([&] { return !blocked.isEmpty(); }));
    EXPECT_EQ(blocked, QList<QUrl>{QUrl("file://fileserver/share/remote.css")});
    EXPECT_EQ(eval(&engine, "getComputedStyle(document.body).color").toString(),
              QStringLiteral("rgb(1, 2, 3)")); // the local sheet loads

    clickAt(&engine, centreOf(&engine, "#web"));
    clickAt(&engine, centreOf(&engine, "#ftp"));
    clickAt(&engine, centreOf(&engine, "#mail"));
    waitUntil([&] { return outside.size() >= 2; }, 5000);
    QTest::qWait(300);
    EXPECT_EQ(outside, (QList<QUrl>{QUrl(web), QUrl("mailto:someone@example.com")}));
    // The preview stays on its page.
    EXPECT_EQ(engine.Url(), QUrl::fromLocalFile(page).toString());

    // A page from the network reads no local file.
    ASSERT_TRUE(loads(&engine, [&] { engine.Navigate(web, false); }));
    const QVariant read =
        eval(&engine, QStringLiteral("var x = new XMLHttpRequest();"
                                     "try { x.open('GET', '%1', false); x.send();"
                                     " x.responseText } catch (e) { 'refused' }")
                          .arg(QUrl::fromLocalFile(path("site/local.css")).toString()));
    EXPECT_EQ(read.toString(), QStringLiteral("refused"));
}

#endif

TEST_F(PreviewWindow, ZoomKeysStepThroughTheFactors)
{
    TWebEnginePreview engine(pbWebkit, nullptr);
    engine.resize(400, 300);
    engine.show();
    const QString page = write("z.html", "<p>zoom</p>");
    ASSERT_TRUE(loads(&engine, [&] { engine.Navigate(page, false); }));
    QList<int> steps;
    engine.OnZoomChanged = [&](int Step) { steps << Step; };
    QWidget *keys = engine.focusProxy();
    ASSERT_TRUE(keys);
    QTest::keyClick(keys, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(engine.zoomFactor(), 1.25);
    QTest::keyClick(keys, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier); // nothing
    QTest::keyClick(keys, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(engine.zoomFactor(), 1.1);
    QTest::keyClick(keys, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(engine.zoomFactor(), 1.0);
    EXPECT_EQ(steps, (QList<int>{1, 2, 1, 0}));
}
