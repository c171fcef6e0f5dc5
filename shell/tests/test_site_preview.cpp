// A designer's session on a one-page site, in the whole program, around the
// previews: the separate preview window coming up while the user types on.
// Keys reach the program through its windows, as the desktop sends them.

#include "SiteProgram.h"

#include "documents/tests/PageWaits.h"

#include "documents/preview/previewengine.h"
#include "documents/previewwindow/frmPreview.h"
#include "shell/mainwindow/docarea.h"

#include <QDir>
#include <QLineEdit>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTabBar>
#include <QWebEngineView>

namespace {

// Every frame a browser view draws, read back as pixels: for each, how many
// of its pixels have the colour looked for (the site's pictures are of one
// colour). The view draws through a QQuickWidget; each frame it renders is
// read right after.
class TPreviewFrames {
public:
    TPreviewFrames(QWebEngineView *View, QRgb Colour) : FColour(Colour)
    {
        FWidget = View ? View->findChild<QQuickWidget *>() : nullptr;
        if (!FWidget)
            return;
        FConnection = QObject::connect(
            FWidget->quickWindow(), &QQuickWindow::afterRendering, FWidget,
            [this] {
                // Reading the frame renders it once more: that one is not counted again.
                if (FReading)
                    return;
                FReading = true;
                Counts.append(count(FWidget->grabFramebuffer()));
                FReading = false;
            },
            Qt::DirectConnection);
    }
    ~TPreviewFrames() { QObject::disconnect(FConnection); }
    bool Watching() const { return FWidget != nullptr; }
    // The frame on screen now.
    int Now() const { return FWidget ? count(FWidget->grabFramebuffer()) : -1; }
    QList<int> Counts;

private:
    int count(const QImage &Frame) const
    {
        const QImage image = Frame.convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                n += (line[x] & 0xFFFFFF) == (FColour & 0xFFFFFF);
        }
        return n;
    }
    QPointer<QQuickWidget> FWidget;
    QMetaObject::Connection FConnection;
    QRgb FColour;
    bool FReading = false;
};

class SitePreview : public SiteProgram {
protected:
    void TearDown() override
    {
        documents::TfmPreview::Free();
        SiteProgram::TearDown();
    }

    // The user clicks a view tab under the editor.
    static void showView(documents::TChildForm *F, int Tab)
    {
        QTabBar *tabs = F->TabSet;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Tab).center());
    }
    static void command(const char *Name)
    {
        QAction *a = shell::TDataActions::Instance()->Action(QString::fromLatin1(Name));
        ASSERT_TRUE(a && a->isEnabled()) << Name;
        a->trigger();
    }
    // What a script answers in the preview of F, once it answers Expected
    // (any answer when Expected is empty); the last answer when it never does.
    static QString pageSays(documents::TChildForm *F, const QString &Script,
                            const QString &Expected, int Ms = 15000)
    {
        QString said;
        waitFor(
            [&] {
                auto *view = F->PreviewEngine()
                                 ? qobject_cast<QWebEngineView *>(F->PreviewEngine()->Widget())
                                 : nullptr;
                if (!view)
                    return false;
                // An answer later than the wait lands in the shared record, not in
                // this frame, returned by then.
                const auto answer = page_waits::runScript(view->page(), Script, 0);
                waitFor([&] { return answer->Done; }, 3000);
                said = answer->Value.toString();
                return Expected.isEmpty() ? !said.isEmpty() : said == Expected;
            },
            Ms);
        return said;
    }
};

// The page in one tab group, its style sheet edited in another: the page's
// preview follows the sheet as the user types, before any save. The sheet's
// own preview, shown in the page chosen for it, shows the sheet's pictures.
TEST_F(SitePreview, APageBesideItsStyleSheetFollowsTheUnsavedText)
{
    foundation::Options.Settings.PreviewTimer = 1;
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    documents::TChildForm *s = open(sheet);
    ASSERT_TRUE(s);
    command("ActTabColumns2");
    ASSERT_TRUE(window->DockSite->IsSplit());
    showView(p, documents::kTabPreview);
    const QString leadColour =
        QStringLiteral("getComputedStyle(document.querySelector('.lead')).color");
    ASSERT_EQ(pageSays(p, leadColour, "rgb(0, 255, 0)").toStdString(), "rgb(0, 255, 0)");

    // The user goes on in the sheet: the page stays in view in its group.
    s->Editor->setFocus(Qt::MouseFocusReason);
    caretAt(s, 9, 4);
    press(Qt::Key_End, Qt::ShiftModifier);
    type("#00f;");
    press(Qt::Key_Escape);
    ASSERT_EQ(lineOf(s, 4).toStdString(), "  color: #00f;");
    ASSERT_TRUE(p->PreviewPane->isVisible());
    EXPECT_EQ(pageSays(p, leadColour, "rgb(0, 0, 255)").toStdString(), "rgb(0, 0, 255)");
    // And again, the sheet still unsaved.
    caretAt(s, 9, 4);
    press(Qt::Key_End, Qt::ShiftModifier);
    type("red;");
    press(Qt::Key_Escape);
    EXPECT_EQ(pageSays(p, leadColour, "rgb(255, 0, 0)").toStdString(), "rgb(255, 0, 0)");

    // The sheet previewed in the page chosen for it: its url() pictures,
    // relative to the sheet's folder, are found from the page's.
    showView(s, documents::kTabPreview);
    ASSERT_TRUE(s->cbxFileLocation->isEditable());
    QTest::mouseClick(s->cbxFileLocation->lineEdit(), Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    type(page + "\n");
    const QString picture =
        QDir::cleanPath(QFileInfo(sheet).absolutePath() + "/../assets/img/bg.svg");
    const QString heroPicture =
        QStringLiteral("new URL(getComputedStyle(document.querySelector('.hero'))"
                       ".backgroundImage.slice(5, -2)).pathname");
    EXPECT_EQ(pageSays(s, heroPicture, picture).toStdString(), picture.toStdString());
}

// The page previewed beside its style sheet, the sheet edited, saved and
// edited again: no frame the preview draws meanwhile is without the page's
// pictures (the logo and the hero's background, the site's only red). The
// page takes each change in place: it is never loaded again, and nothing is
// written beside the site's files for it.
TEST_F(SitePreview, AStyleSheetEditedBesideItsPageNeverBlanksThePagesPictures)
{
    foundation::Options.Settings.PreviewTimer = 1;
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    documents::TChildForm *s = open(sheet);
    ASSERT_TRUE(s);
    command("ActTabColumns2");
    showView(p, documents::kTabPreview);
    const QString leadColour =
        QStringLiteral("getComputedStyle(document.querySelector('.lead')).color");
    ASSERT_EQ(pageSays(p, leadColour, "rgb(0, 255, 0)").toStdString(), "rgb(0, 255, 0)");
    ASSERT_EQ(pageSays(p,
                       "String(Array.prototype.every.call(document.images,"
                       " function (i) { return i.complete && i.naturalWidth > 0; }))",
                       "true")
                  .toStdString(),
              "true");
    auto *view = qobject_cast<QWebEngineView *>(p->PreviewEngine()->Widget());
    ASSERT_TRUE(view);
    ASSERT_EQ(pageSays(p, "String(window.__kept = 1)", "1").toStdString(), "1");
    TPreviewFrames frames(view, qRgb(0xcc, 0, 0));
    ASSERT_TRUE(frames.Watching());
    int pictures = 0;
    ASSERT_TRUE(waitFor([&] { return (pictures = frames.Now()) > 1000; }));

    s->Editor->setFocus(Qt::MouseFocusReason);
    const auto colourTo = [&](const char *Value, const char *Computed) {
        caretAt(s, 9, 4);
        press(Qt::Key_End, Qt::ShiftModifier);
        type(QString::fromLatin1(Value) + u';');
        press(Qt::Key_Escape);
        EXPECT_EQ(pageSays(p, leadColour, Computed).toStdString(), Computed);
    };
    colourTo("#00f", "rgb(0, 0, 255)");
    colourTo("red", "rgb(255, 0, 0)");
    // Saved: the page reads the sheet from disk again.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(s->IsModified());
    QTest::qWait(1500);
    colourTo("#0f0", "rgb(0, 255, 0)");
    colourTo("blue", "rgb(0, 0, 255)");

    EXPECT_GT(frames.Counts.size(), 4);
    int without = 0;
    for (int n : std::as_const(frames.Counts))
        without += n < pictures * 9 / 10;
    EXPECT_EQ(without, 0) << "frames without the pictures, of " << frames.Counts.size();
    EXPECT_EQ(pageSays(p, "String(window.__kept)", QString()).toStdString(), "1")
        << "the page was loaded again";
    for (const QString &folder : {QFileInfo(page).absolutePath(), QFileInfo(sheet).absolutePath()})
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*~*")}, QDir::Files).isEmpty())
            << folder.toStdString();
}

// With Synchronize Preview on, a click in the page puts the caret on the
// element clicked. A click on a linked picture does that and stays on the
// page (the preview would else show another page than the code beside it),
// and the code view shows the line from its start when the caret fits there.
TEST_F(SitePreview, AClickOnALinkedPictureWhileTheCaretFollowsThePage)
{
    foundation::Options.Tools.PreviewSynch = true;
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    showView(p, documents::kTabHSplit);
    auto *view = qobject_cast<QWebEngineView *>(p->PreviewEngine()->Widget());
    ASSERT_TRUE(view);
    const QString ready = QStringLiteral("String(!!window.__mzXRay)");
    ASSERT_EQ(pageSays(p, ready, "true").toStdString(), "true");
    const QUrl shown = view->url();
    // The editor was scrolled sideways before; the click brings it back.
    p->Editor->SetWindowChar(30);
    const QString centre =
        QStringLiteral("(function(){var r=document.querySelector('img').getBoundingClientRect();"
                       "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
    const QStringList xy = pageSays(p, centre, QString()).split(',');
    ASSERT_EQ(xy.size(), 2);
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));

    // The caret goes after the picture's start tag.
    const QString line = lineOf(p, 7);
    const int afterImg = int(line.indexOf("alt=\"logo\">")) + 11;
    ASSERT_TRUE(waitFor([&] { return p->Editor->CurrentPosition() == QPoint(afterImg, 7); }))
        << p->Editor->CurrentPosition().x() << "," << p->Editor->CurrentPosition().y();
    // The page stays.
    QTest::qWait(500);
    EXPECT_EQ(view->url().toString().toStdString(), shown.toString().toStdString());
    EXPECT_EQ(pageSays(p, "document.title", "Landing").toStdString(), "Landing");
    // The line is shown from its start, the caret in view.
    const int columns = p->Editor->ColumnsShown();
    ASSERT_LT(afterImg, columns) << "the view is too narrow for this check";
    EXPECT_EQ(p->Editor->WindowChar(), 0);
}

// The desktop makes a newly shown window the active one a moment after the
// command showed it; keys typed meanwhile still arrive at the main window.
// They belong to the page that comes up (Ctrl+= zooms it), not to the
// document behind it, where Ctrl+= is Subscript and Page Down moves the caret.
TEST_F(SitePreview, KeysTypedAsTheFullScreenPreviewComesUpGoToIt)
{
    documents::TChildForm *f = open(page);
    ASSERT_TRUE(f);
    caretAt(f, 0, 9);
    const std::string text = textOf(f).toStdString();
    QWindow *main = window->windowHandle();
    struct Round {
        const char *What;
        Qt::Key Zoom;
        int Step;
    };
    // The first showing makes the window and its browser; later ones show it again.
    for (const Round &r :
         {Round{"made", Qt::Key_Equal, 1}, Round{"shown again", Qt::Key_Minus, 0}}) {
        SCOPED_TRACE(r.What);
        // All typed before the program saw any of it, as a brisk user does.
        QTest::keyClick(main, Qt::Key_F12);
        QTest::keyClick(main, Qt::Key_PageDown);
        QTest::keyClick(main, Qt::Key_Down);
        QTest::keyClick(main, r.Zoom, Qt::ControlModifier);
        documents::TfmPreview *preview = documents::TfmPreview::Instance();
        ASSERT_TRUE(preview);
        EXPECT_EQ(textOf(f).toStdString(), text);
        EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 9));
        ASSERT_TRUE(preview->Engine());
        EXPECT_EQ(preview->Engine()->ZoomStep(), r.Step);
        ASSERT_TRUE(waitFor([preview] { return QApplication::activeWindow() == preview; }));
        // Esc closes it; the desktop gives the keys back to the main window.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([preview] { return preview->isHidden(); }));
        QApplication::setActiveWindow(window.get());
        f->Editor->setFocus(Qt::OtherFocusReason);
    }
    type("x");
    EXPECT_EQ(lineOf(f, 9).toStdString(), "x</body>");
}

} // namespace
