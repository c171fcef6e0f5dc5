/*
 * Drives the editor widget with hand-built mouse events and checks what each gesture leaves
 * behind: caret, selection, text, opened links, folds, and gutter or minimap reactions. The
 * fixture turns a column and line into a viewport pixel and sends the events straight to the
 * viewport. Since no window system takes part, a test has to send the full sequence a real gesture
 * produces, in the right order. Callbacks and URL catchers write into locals that the test then
 * compares.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyStrings.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "testing/TestSupport.h"
#include "testing/UrlCatcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace editor;

namespace {

using testing_support::UrlCatcher;

// GoogleTest builds the fixture anew for each test, so options, text and callbacks do not carry
// over. Process-wide settings do, and the tests that change them set them back by hand.
struct MouseFixture : ::testing::Test {
    TEasyEdit e;
    void SetUp() override
    {
        e.resize(600, 200);
        e.show();
        QStringList l;
        l << "alpha beta gamma"
          << "one two three"
          << "x";
        // These rows make the document taller than the 200 pixel window, so there is room to
        // scroll. "row N" sits on line N + 3.
        for (int i = 0; i < 100; ++i)
            l << QStringLiteral("row %1").arg(i);
        e.SetLines(l);
    }
    QPoint at(int col, int line) const
    {
        // The small offset puts the point inside the character cell rather than on its corner,
        // where rounding could pick a neighbour.
        return e.TextToPixelPoint(QPoint(col, line)) + QPoint(1, 2);
    }
    void send(QEvent::Type t, QPoint p, Qt::MouseButton b = Qt::LeftButton,
              Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // As in Qt's own events, the held set no longer contains the button being released.
        const Qt::MouseButtons held =
            t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        // A move has no single button that caused it, so the button goes only into the held set.
        // That is how a drag differs from a plain hover.
        QMouseEvent ev(t, QPointF(p), e.viewport()->mapToGlobal(QPointF(p)),
                       t == QEvent::MouseMove ? Qt::NoButton : b, held, m);
        QApplication::sendEvent(e.viewport(), &ev);
    }
    void click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, m);
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, m);
    }
    QString line(int i) const { return e.Lines()->Get(i); }
};

} // namespace

TEST_F(MouseFixture, ClickPlacesCaretAndShiftClickExtends)
{
    click(at(6, 0));
    EXPECT_EQ(e.CurrentPosition(), QPoint(6, 0));
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    click(at(3, 1), Qt::ShiftModifier);
    EXPECT_EQ(e.SelType(), TEasySelType::slStream);
    EXPECT_EQ(e.SelRect(), (TRect{6, 0, 3, 1}));
    // A plain click drops the selection.
    click(at(2, 2));
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}

TEST_F(MouseFixture, DragSelectsAndAutoScrollsEvery30ms)
{
    send(QEvent::MouseButtonPress, at(2, 0));
    EXPECT_TRUE(e.SelectionTimerActive());
    send(QEvent::MouseMove, at(4, 1));
    EXPECT_EQ(e.SelRect(), (TRect{2, 0, 4, 1}));
    // Below the window and holding still: the view scrolls and the selection grows.
    send(QEvent::MouseMove, QPoint(at(0, 0).x(), e.viewport()->height() + 10));
    const int firstBottom = e.SelRect().Bottom;
    const int firstTop = e.WindowLine();
    // No more events are sent, so only the timer can scroll now. 250 ms holds about eight ticks of
    // 30 ms, and asking for more than two rows leaves slack for a slow machine.
    QTest::qWait(250);
    EXPECT_GT(e.WindowLine(), firstTop + 2);
    EXPECT_GT(e.SelRect().Bottom, firstBottom + 2);
    EXPECT_EQ(e.SelRect().Top, 0);
    send(QEvent::MouseButtonRelease, QPoint(at(0, 0).x(), e.viewport()->height() + 10));
    EXPECT_FALSE(e.SelectionTimerActive());
    // The release ends the gesture but keeps the selection.
    EXPECT_EQ(e.SelState(), TEasySelState::seNone);
    EXPECT_EQ(e.SelType(), TEasySelType::slStream);
}

TEST_F(MouseFixture, DoubleClickWordTripleClickLine)
{
    auto o = e.Options();
    o += TEasyEditorOption::eoTripleClickLine;
    e.SetOptions(o);
    const QPoint p = at(7, 0); // inside "beta"
    send(QEvent::MouseButtonPress, p);
    send(QEvent::MouseButtonRelease, p);
    send(QEvent::MouseButtonDblClick, p);
    send(QEvent::MouseButtonRelease, p);
    EXPECT_EQ(e.EmGetSelText(), "beta");
    EXPECT_TRUE(e.TripleClickArmed());
    // One pixel away is not a triple click.
    click(p + QPoint(1, 0));
    EXPECT_NE(e.EmGetSelText(), "alpha beta gamma\r\n");

    // The double click is done over, so that the third click now lands on exactly the same pixel.
    send(QEvent::MouseButtonPress, p);
    send(QEvent::MouseButtonRelease, p);
    send(QEvent::MouseButtonDblClick, p);
    send(QEvent::MouseButtonRelease, p);
    click(p);
    EXPECT_EQ(e.EmGetSelText(), "alpha beta gamma\r\n");

    // With eoDblClickLine a double click takes the line, with its break as the triple
    // click does.
    o += TEasyEditorOption::eoDblClickLine;
    e.SetOptions(o);
    const QPoint q = at(1, 1);
    send(QEvent::MouseButtonPress, q);
    send(QEvent::MouseButtonRelease, q);
    send(QEvent::MouseButtonDblClick, q);
    send(QEvent::MouseButtonRelease, q);
    EXPECT_EQ(e.EmGetSelText(), "one two three\r\n");
}

TEST_F(MouseFixture, DoubleClickTakesTheWordOfTheLanguage)
{
    // Each language's own punctuation ends a word: the colon after a CSS property, the
    // dot of a JavaScript member, the parentheses of a call.
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    // Column is the zero-based character the double click lands on. The two font-size rows hit
    // either side of the hyphen at column 6, so both halves must yield the whole property. The
    // expected words leave out a leading @ or $.
    const struct {
        const char *Parser;
        const char *Line;
        int Column;
        const char *Word;
    } cases[] = {
        {"CSSParser", "  font-size: 12px;", 3, "font-size"},
        {"CSSParser", "  font-size: 12px;", 8, "font-size"},
        {"CSSParser", "  color: rgba(0,0,0,.5);", 10, "rgba"},
        {"CSSParser", ".nav-item:hover{", 3, "nav-item"},
        {"LessParser", "  .m(@gutter);", 7, "gutter"},
        {"SassParser", "  margin: $space*2;", 12, "space"},
        {"JSParser", "  el.classList.add(x);", 7, "classList"},
        {"HTMLParser", "<div data-role=\"main\">", 7, "data-role"},
        {"PHPParser", "<?php echo $user->name; ?>", 13, "user"},
    };
    for (const auto &c : cases) {
        TEasyEditorParser parser;
        // The name has to be set before the script is loaded, as nothing else tells the parsers
        // apart here.
        parser.setObjectName(QLatin1String(c.Parser));
        ASSERT_TRUE(InitParserScript(parser));
        e.SetParser(&parser);
        e.SetLines({QString::fromUtf8(c.Line)});
        const QPoint p = at(c.Column, 0);
        send(QEvent::MouseButtonPress, p);
        send(QEvent::MouseButtonRelease, p);
        send(QEvent::MouseButtonDblClick, p);
        send(QEvent::MouseButtonRelease, p);
        EXPECT_EQ(e.EmGetSelText().toStdString(), c.Word) << c.Parser << ": " << c.Line;
        click(at(0, 0)); // the next double click is a new one
        // The parser is a local of this pass, so the editor has to let go of it before the closing
        // brace destroys it.
        e.SetParser(nullptr);
    }
    // The directory is a setting outside the fixture and would carry over to later tests.
    SetParserScriptsDir(QString());
}

TEST_F(MouseFixture, DraggingSelectedTextMovesOrCopiesIt)
{
    e.SetSelection(TRect{0, 0, 5, 0}, TEasySelType::slStream); // "alpha"
    // A press inside a selection starts a text drag instead of a new selection.
    send(QEvent::MouseButtonPress, at(2, 0));
    EXPECT_EQ(e.SelState(), TEasySelState::seDrag);
    send(QEvent::MouseMove, at(3, 1));
    send(QEvent::MouseButtonRelease, at(3, 1));
    EXPECT_EQ(line(0), " beta gamma");
    EXPECT_EQ(line(1), "onealpha two three");

    // Ctrl on release copies.
    e.SetSelection(TRect{0, 2, 1, 2}, TEasySelType::slStream); // "x"
    // Press and move carry no modifier here. Only the release does, so the choice between move and
    // copy has to be made at the drop.
    send(QEvent::MouseButtonPress, at(0, 2));
    send(QEvent::MouseMove, at(0, 0));
    send(QEvent::MouseButtonRelease, at(0, 0), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(line(0), "x beta gamma");
    EXPECT_EQ(line(2), "x");

    // Released inside the selection: nothing changes and the selection goes.
    e.SetSelection(TRect{0, 1, 8, 1}, TEasySelType::slStream);
    send(QEvent::MouseButtonPress, at(2, 1));
    send(QEvent::MouseMove, at(4, 1));
    send(QEvent::MouseButtonRelease, at(4, 1));
    EXPECT_EQ(line(1), "onealpha two three");
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}

TEST_F(MouseFixture, LinksOpenForWebSchemesOnly)
{
    // Qt hands an opened URL to the object registered for its scheme, so the catchers record the
    // address and no browser or mail program starts. A separate catcher for file: shows whether a
    // refused link was opened after all.
    UrlCatcher web, local;
    QDesktopServices::setUrlHandler("http", &web, "open");
    QDesktopServices::setUrlHandler("mailto", &web, "open");
    QDesktopServices::setUrlHandler("file", &local, "open");
    int asked = 0;
    QString question;
    foundation::ScopedPromptHandlers prompts({}, [&](const QString &q, foundation::MessageKind,
                                                     foundation::PromptButtons,
                                                     foundation::PromptAnswer, const QString &) {
        ++asked;
        question = q;
        return foundation::PromptAnswer::No;
    });
    // The question follows the interface language.
    const QString english = foundation::strOpenLinkQuestion;
    foundation::strOpenLinkQuestion = QStringLiteral("Den Link \"%s\" \u00f6ffnen?");

    // Mark "http://example.com/x" as a link the way the highlighter does.
    const QString text = "see http://example.com/x now";
    e.SetLines({text, "file:///etc/passwd", "me@example.org"});
    const int code = e.EditSource()->UrlStyleCode();
    // Builds the style data that runs parallel to a line: one character per text character,
    // holding the URL code from "from" up to but not including "to", and 0 elsewhere. So 4 to 24
    // covers the 20 characters of the web address.
    auto mark = [&](int line, int from, int to) {
        QString data(e.Lines()->Get(line).size(), QChar(0));
        for (int i = from; i < to; ++i)
            data[i] = QChar(code);
        e.Lines()->SetStrData(line, data);
    };
    mark(0, 4, 24);
    mark(1, 0, 18);
    mark(2, 0, 14);

    EXPECT_TRUE(e.IsUrlAtPoint(at(6, 0)));
    EXPECT_FALSE(e.IsUrlAtPoint(at(1, 0)));
    click(at(6, 0));
    ASSERT_EQ(web.urls.size(), 1);
    EXPECT_EQ(web.urls[0], QUrl("http://example.com/x"));

    // A dragged press does not open.
    send(QEvent::MouseButtonPress, at(6, 0));
    send(QEvent::MouseMove, at(2, 0));
    send(QEvent::MouseButtonRelease, at(2, 0));
    EXPECT_EQ(web.urls.size(), 1);

    // file: is asked about and refused by default.
    click(at(3, 1));
    // One question in total also means that neither the web link nor the drag before it asked.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, QStringLiteral("Den Link \"file:///etc/passwd\" \u00f6ffnen?"));
    EXPECT_TRUE(local.urls.isEmpty());
    foundation::strOpenLinkQuestion = english;

    // An address without its scheme opens as mail.
    click(at(3, 2));
    ASSERT_EQ(web.urls.size(), 2);
    EXPECT_EQ(web.urls[1].scheme(), "mailto");

    // The handler table belongs to the whole process and these entries point at locals of this
    // test, so they must not outlive it.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(MouseFixture, GutterClickTogglesFold)
{
    e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
    TEasyStrings &s = e.EditSource()->Strings();
    // Lines 1..2 form a block headed by line 0.
    s.SetHiddenLevel(1, 1);
    s.SetHiddenLevel(2, 1);
    s.SetVisible(1, false);
    s.SetVisible(2, false);
    s.SetExpanded(0, true);
    ASSERT_TRUE(s.GetLineVisible(1));
    const QPoint p = at(0, 0);
    int item = -2;
    e.OnGutterClick = [&](TCustomEasyEdit *, int, int it, TShiftState) { item = it; };
    // Find the button's column through the hit test.
    int x = -1;
    // Stops at the first column that hits item 13, so the test does not depend on the gutter's
    // layout.
    for (int i = 0; i < e.TextRect().x() && x < 0; ++i)
        if (e.GutterItemAt(QPoint(0, 0), i) == 13)
            x = i;
    ASSERT_GE(x, 0);
    click(QPoint(x, p.y()));
    // The item reported is the one present when the click came: 13 while the block is open, 12
    // once it is closed.
    EXPECT_EQ(item, 13);
    EXPECT_TRUE(s.GetCollapsed(0));
    EXPECT_FALSE(s.GetLineVisible(1));
    click(QPoint(x, p.y()));
    EXPECT_EQ(item, 12);
    EXPECT_TRUE(s.GetLineVisible(1));
}

TEST_F(MouseFixture, GutterClickReportsTheButtonAndKeys)
{
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintGutter;
    e.SetOptions(o);
    ASSERT_GT(e.TextRect().x(), 2);
    const QPoint p(1, at(0, 3).y());
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        TShiftState expected;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, ssLeft},
        {Qt::RightButton, Qt::ShiftModifier, TShiftState(ssRight | ssShift)},
        {Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier,
         TShiftState(ssMiddle | ssCtrl | ssAlt)},
    };
    for (const Case &c : cases) {
        // Fresh values for each button, so a click that reports nothing cannot pass on the
        // previous result.
        int line = -1;
        TShiftState got = 0;
        e.OnGutterClick = [&](TCustomEasyEdit *, int l, int, TShiftState s) {
            line = l;
            got = s;
        };
        send(QEvent::MouseButtonPress, p, c.button, c.keys);
        send(QEvent::MouseButtonRelease, p, c.button, c.keys);
        EXPECT_EQ(line, 3) << int(c.button);
        EXPECT_EQ(got, c.expected) << int(c.button);
    }
    TShiftState dbl = 0;
    e.OnGutterDblClick = [&](TCustomEasyEdit *, int, int, TShiftState s) { dbl = s; };
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::ShiftModifier);
    // A double click adds ssDouble to the button and key flags.
    EXPECT_EQ(dbl, TShiftState(ssLeft | ssDouble | ssShift));
}

// The window system sends press, release, double click, release: the line the
// double click selects must outlive the last release, which reports a click too.
TEST_F(MouseFixture, GutterDoubleClickKeepsTheLineSelected)
{
    click(at(6, 0));
    const QPoint p(1, at(0, 4).y());
    ASSERT_TRUE(e.PointOnGutter(p));
    QList<int> clicks;
    e.OnGutterClick = [&](TCustomEasyEdit *, int l, int, TShiftState) { clicks << l; };
    send(QEvent::MouseButtonPress, p);
    send(QEvent::MouseButtonRelease, p);
    send(QEvent::MouseButtonDblClick, p);
    send(QEvent::MouseButtonRelease, p);
    EXPECT_EQ(e.SelType(), TEasySelType::slStream);
    EXPECT_EQ(e.SelRect(), (TRect{0, 4, 0, 5}));
    EXPECT_EQ(clicks, (QList<int>{4, 4}));
    // A later single click in the text still clears it.
    click(at(2, 1));
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}

TEST_F(MouseFixture, MinimapClickCentresAndDragScrolls)
{
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    e.Render();
    const int x = e.viewport()->width() - 10;
    ASSERT_TRUE(e.PointOnMinimap(QPoint(x, 10)));
    // Line 80 lies at y 160: it comes to the middle of the window.
    send(QEvent::MouseButtonPress, QPoint(x, 160));
    send(QEvent::MouseButtonRelease, QPoint(x, 160));
    EXPECT_EQ(e.WindowLine(), std::max(0, 80 - e.RowsShown() / 2));
    // Scrolling can move the miniature too, so it is painted again before its top line is read.
    e.Render();
    // The pixel-to-line mapping turned round: two pixels per line, plus 2 because TopLine counts
    // from 1. It gives the first pixel row of the window's top line, which is the upper edge of
    // the page frame.
    const int top = 2 * (e.WindowLine() - e.MiniMap().TopLine()) + 2;
    ASSERT_TRUE(e.PointOnMinimapPage(QPoint(x, top)));
    const int before = e.WindowLine();
    // On the page frame a press starts a drag instead of centring, and 40 pixels up brings earlier
    // lines into view.
    send(QEvent::MouseButtonPress, QPoint(x, top));
    send(QEvent::MouseMove, QPoint(x, top - 40), Qt::LeftButton);
    EXPECT_LT(e.WindowLine(), before);
    send(QEvent::MouseButtonRelease, QPoint(x, top - 40));
}

TEST_F(MouseFixture, GutterClickReportsThePaintedImage)
{
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintGutter;
    e.SetOptions(o);
    auto square = [](QRgb c) {
        QImage img(6, 6, QImage::Format_RGB32);
        img.fill(c);
        return img;
    };
    QVector<QImage> images = e.Gutter().Images();
    ASSERT_GT(images.size(), 5);
    // Solid colours are easy to find in the rendered gutter. Image 2 is painted for bookmark 2 and
    // image 5 for the line style added below.
    images[2] = square(0xFF0000);
    images[5] = square(0x00FF00);
    e.Gutter().SetImages(images);
    e.LineStyles().Add()->SetImageIndex(5);
    const int lh = e.Painter().GetDefaultLineHeight();
    // Columns where a colour is painted on a row of the gutter.
    auto columnsOf = [&](QRgb colour, int row) {
        // Reading the painted pixels lets the clicks be aimed at what is really on screen. The
        // sample is taken at half the row's height, and the mask drops the alpha byte before
        // comparing.
        const QImage img = e.Render();
        std::vector<int> xs;
        for (int x = 0; x < e.TextRect().x(); ++x)
            if ((img.pixel(x, row * lh + lh / 2) & 0xFFFFFF) == colour)
                xs.push_back(x);
        return xs;
    };
    struct Click {
        // A click that misses the images reports item -1, so -2 left in place means the callback
        // did not run.
        int line = -1, item = -2;
    } got;
    e.OnGutterClick = [&](TCustomEasyEdit *, int line, int item, TShiftState) {
        got = {line, item};
    };
    auto clickGutter = [&](int x, int row) {
        got = {};
        click(QPoint(x, row * lh + lh / 2));
        return std::pair(got.line, got.item);
    };

    // A line with a style image and a bookmark: the bookmark sits in the second cell.
    e.EditSource()->SetLineStyle(1, 0);
    e.EditSource()->SetBookMark(2, QPoint(0, 1));
    const std::vector<int> mark = columnsOf(0xFF0000, 1), style = columnsOf(0x00FF00, 1);
    ASSERT_FALSE(mark.empty());
    ASSERT_FALSE(style.empty());
    EXPECT_GT(mark.front(), style.back());
    // The first and last painted columns are both clicked, so the hit area has to cover the image
    // from edge to edge.
    EXPECT_EQ(clickGutter(mark.front(), 1), std::pair(1, 2));
    EXPECT_EQ(clickGutter(mark.back(), 1), std::pair(1, 2));
    EXPECT_EQ(clickGutter(style.front(), 1), std::pair(1, 5));
    // The same columns on a line without images hit nothing.
    EXPECT_EQ(clickGutter(mark.front(), 0), std::pair(0, -1));

    // Under word wrap a bookmark belongs to the row that holds its character.
    e.SetText(QStringLiteral("abcdefghij").repeated(40) + QStringLiteral("\nend"));
    e.SetWordWrap(true);
    QCoreApplication::processEvents();
    // 400 characters should need several rows in this window. The second entry must exist before
    // it is read.
    ASSERT_GT(e.WrapList().Count(), 2);
    const int second = e.WrapList()[1].StartChar;
    // One character into the second row, so the bookmark belongs to row 1 although its text line
    // is still 0.
    e.EditSource()->SetBookMark(2, QPoint(second + 1, 0));
    const std::vector<int> wrapped = columnsOf(0xFF0000, 1);
    ASSERT_FALSE(wrapped.empty());
    EXPECT_TRUE(columnsOf(0xFF0000, 0).empty());
    // The line reported is the text line, 0 for both rows. Only the item tells them apart.
    EXPECT_EQ(clickGutter(wrapped.front(), 1), std::pair(0, 2));
    EXPECT_EQ(clickGutter(wrapped.front(), 0), std::pair(0, -1));
}

// A click past a short line's end, anywhere up to the window's right edge, places the
// caret there without scrolling the view sideways.
TEST_F(MouseFixture, ClickPastTheLineEndKeepsTheViewStill)
{
    const QRect text = e.TextRect();
    // Walks pixel by pixel over the last three character widths, since a caret in a partly visible
    // last column is what could force a sideways scroll.
    for (int x = text.right() - 3 * e.MinimapDefaultCharWidth(); x <= text.right(); ++x) {
        // Set back on each pass, so that a scroll caused by one click cannot affect the next.
        e.SetWindowChar(0);
        click(QPoint(x, at(0, 2).y()));
        EXPECT_EQ(e.WindowChar(), 0)
            << "x " << x << " of " << text.right() << ", caret column " << e.CurrentPosition().x();
        EXPECT_EQ(e.CurrentPosition().y(), 2);
    }
}
