// What a key and a caret move repaint in an editor with line numbers, the minimap and the
// tag and bracket marks: the rows they change, the minimap's rows of those lines and the
// caret's cells, never the rest of the window; and what is on screen afterwards is what a
// whole repaint draws. Regions are read from the viewport's paint events, the screen from
// the offscreen platform's window store.

#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/tests/test_view_support.h"
#include "testing/TestFolders.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// 300 lines in blocks of four: "<div>", two lines of text with a bracket pair, "</div>".
QString blocks()
{
    QString t;
    for (int i = 0; i < 75; ++i)
        t += QStringLiteral("<div>\n  text (one) %1\n  more {two}\n</div>\n").arg(i);
    return t;
}

struct MarkedView {
    TEasyEditorParser html;
    TEasyEdit e;
    view_test::TPaintedRegion painted;
    MarkedView()
    {
        view_test::UseHtmlParser(e, html);
        TCustomEasyEditSource *s = e.EditSource();
        s->AddSpecialSearchWord("<div", "ttag", 1, 1, 0, true, true, true);
        s->AddSpecialSearchWord("</div", "ttag", 2, 0, 0, true, true, true);
        e.SetOptions(e.Options() + TEasyEditorOption::eoHighlightBrackets);
        e.SetOptions2(e.Options2() + TEasyEditorOption2::eoHighlightSpecialWords +
                      TEasyEditorOption2::eoMinimap);
        e.SetText(blocks());
        e.resize(700, 400);
        e.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&e));
        e.setFocus();
        e.viewport()->installEventFilter(&painted);
        settle();
    }
    ~MarkedView() { e.SetParser(nullptr); }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // What the viewport repainted for Act.
    QRegion repaintOf(const std::function<void()> &Act)
    {
        settle();
        painted.Region = QRegion();
        Act();
        settle();
        return painted.Region;
    }
    int lh() { return e.Painter().GetDefaultLineHeight(); }
    int rowY(int line) { return (line - e.WindowLine()) * lh(); }
    // The rows of lines From..To across the viewport.
    QRegion rows(int From, int To)
    {
        return QRect(0, rowY(From), e.viewport()->width(), (To - From + 1) * lh());
    }
    // The minimap's pixel rows of lines From..To (two per line, the document fitting it
    // without scrolling it).
    QRegion minimapRows(int From, int To)
    {
        const int full = e.MiniMap().GetFullWidth();
        return QRect(e.viewport()->width() - full, 2 * (From - e.MiniMap().TopLine()), full,
                     2 * (To - From + 1));
    }
    // The caret's cells blanked: it blinks on a timer of its own.
    QImage withoutCaret(QImage Image)
    {
        const QPoint c = e.TextToPixelPoint(e.CurrentPosition());
        QPainter(&Image).fillRect(QRect(c.x() - 2, c.y(), 8, lh()), Qt::magenta);
        return Image;
    }
    QRegion minimapStrip()
    {
        const int full = e.MiniMap().GetFullWidth();
        return QRect(e.viewport()->width() - full, 0, full, e.viewport()->height());
    }
    // The viewport as the screen shows it, and as a whole repaint draws it.
    QImage onScreen()
    {
        const QPoint o = e.viewport()->mapTo(&e, QPoint(0, 0));
        return withoutCaret(
            QGuiApplication::primaryScreen()
                ->grabWindow(e.winId(), o.x(), o.y(), e.viewport()->width(), e.viewport()->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32));
    }
    QImage repainted() { return withoutCaret(e.Render()); }
};

} // namespace

TEST(KeyRepaints, AKeyOrAMoveRepaintsItsRowsAndTheirMinimapRowsOnly)
{
    MarkedView v;
    TEasyEdit &e = v.e;
    // Line 9 is the first text line of the third block: its tags are on lines 8 and 11.
    e.SetCurrentPosition(QPoint(8, 9)); // inside "(one)"
    v.settle();
    ASSERT_GE(e.OpenBracket().x(), 0) << "the brackets around the caret are marked";
    ASSERT_FALSE(e.SpecialWordsDisplayed().empty()) << "so are the tags";
    QTest::keyClick(&e, Qt::Key_X); // the first key marks the document modified
    struct {
        const char *What;
        std::function<void()> Act;
        int From, To; // the lines whose rows may be repainted
    } cases[] = {
        {"a letter between two tags and two brackets", [&] { QTest::keyClick(&e, Qt::Key_Y); }, 9,
         9},
        {"a deletion", [&] { QTest::keyClick(&e, Qt::Key_Backspace); }, 9, 9},
        {"Down, inside the same tags", [&] { QTest::keyClick(&e, Qt::Key_Down); }, 9, 10},
        {"End", [&] { QTest::keyClick(&e, Qt::Key_End); }, 10, 10},
        // Into the brackets on the same line: the marked pair comes, the tags stay.
        {"Left into the braces",
         [&] {
             QTest::keyClick(&e, Qt::Key_Left);
             QTest::keyClick(&e, Qt::Key_Left);
         },
         10, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QRegion r = v.repaintOf(c.Act);
        EXPECT_FALSE(r.isEmpty());
        const QRegion outside = r - v.rows(c.From, c.To) - v.minimapRows(c.From, c.To);
        EXPECT_TRUE(outside.isEmpty())
            << "repainted beyond its rows: " << outside.boundingRect().y() << "+"
            << outside.boundingRect().height() << " at x " << outside.boundingRect().x();
    }
    // A new line moves the rows below it, and only those.
    const QRegion r = v.repaintOf([&] { QTest::keyClick(&e, Qt::Key_Return); });
    EXPECT_TRUE(((r - v.minimapStrip()) & v.rows(0, 9)).isEmpty());
    EXPECT_TRUE((r & v.minimapRows(0, 9)).isEmpty());
    EXPECT_EQ(v.onScreen(), v.repainted());
}

TEST(KeyRepaints, TheScreenMatchesAWholeRepaintAfterKeysThatMoveTheMinimap)
{
    MarkedView v;
    TEasyEdit &e = v.e;
    // Far enough down that the minimap, which holds fewer rows than the document, scrolls:
    // new lines change where it starts.
    e.SetWindowLine(150);
    e.SetCurrentPosition(QPoint(4, 160));
    v.settle();
    ASSERT_GT(e.MiniMap().TopLine(), 0);
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Z, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Up,
                      Qt::Key_Delete, Qt::Key_Delete}) {
        QTest::keyClick(&e, k);
        v.settle();
        ASSERT_EQ(v.onScreen(), v.repainted()) << "after key " << k;
    }
}

// A jump or a scroll redraws rows of the minimap picture (after a jump more rows than the
// text shown): the text reaches the screen in a paint that leaves the picture as it was,
// the picture follows in the next, and the screen then matches a whole repaint. A key's
// few minimap rows stay in the key's own paint.
TEST(KeyRepaints, AJumpOrAScrollPaintsItsTextFirstAndTheMinimapInTheNextFrame)
{
    MarkedView v;
    TEasyEdit &e = v.e;
    // Per paint event, its region and where the minimap's picture started before it.
    struct TEvents : QObject {
        TEasyEdit *Edit = nullptr;
        QList<QRegion> Regions;
        QList<int> MapTops;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint) {
                Regions << static_cast<QPaintEvent *>(Event)->region();
                MapTops << Edit->MiniMap().TopLine();
            }
            return false;
        }
    } events;
    events.Edit = &e;
    e.viewport()->installEventFilter(&events);
    for (const QKeyCombination jump : {Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_Home}) {
        v.settle();
        events.Regions.clear();
        events.MapTops.clear();
        const int before = e.MiniMap().TopLine();
        QTest::keyClick(&e, jump.key(), jump.keyboardModifiers());
        v.settle();
        ASSERT_NE(e.MiniMap().TopLine(), before) << "the document must be taller than the map";
        ASSERT_GE(events.Regions.size(), 2);
        EXPECT_EQ(events.MapTops[1], before) << "the jump's first paint drew the picture";
        EXPECT_TRUE(events.Regions.last().contains(v.minimapStrip().boundingRect()));
        EXPECT_EQ(v.onScreen(), v.repainted());
    }
    // A line's scroll moves the picture by a row: the text first there too. Keys coming
    // faster than frames leave the picture behind for one frame only: the next frame with
    // text draws it.
    QTest::keyClick(&e, Qt::Key_Home, Qt::ControlModifier);
    v.settle();
    while (e.WindowLine() == 0)
        QTest::keyClick(&e, Qt::Key_Down);
    v.settle();
    int before = e.MiniMap().TopLine();
    events.Regions.clear();
    events.MapTops.clear();
    QTest::keyClick(&e, Qt::Key_Down);
    v.settle();
    ASSERT_NE(e.MiniMap().TopLine(), before) << "a line's scroll must move the picture";
    ASSERT_GE(events.Regions.size(), 2);
    EXPECT_EQ(events.MapTops[1], before) << "the scroll's first paint drew the picture";
    EXPECT_EQ(v.onScreen(), v.repainted());
    // (The picture moves about a row for three of the window's here.)
    const auto frame = [&] {
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&e, Qt::Key_Down);
        e.viewport()->repaint();
        return e.MiniMap().TopLine();
    };
    before = e.MiniMap().TopLine();
    EXPECT_EQ(frame(), before) << "the first frame drew the picture";
    const int second = frame();
    v.settle();
    EXPECT_NE(second, before);
    EXPECT_EQ(second, e.MiniMap().TopLine()) << "the second frame left the picture behind";
    EXPECT_EQ(v.onScreen(), v.repainted());
    // A letter typed changes one row of the picture: painted with its row, in one event.
    v.settle();
    events.Regions.clear();
    QTest::keyClick(&e, Qt::Key_Q);
    v.settle();
    ASSERT_EQ(events.Regions.size(), 1);
    EXPECT_TRUE(events.Regions.first().intersects(v.minimapStrip()));
    EXPECT_EQ(v.onScreen(), v.repainted());
}

// The picture may also come in a paint of the minimap's strip alone: the Go To window's
// jump paints its text before the window closes, and the picture follows on its own. Its
// rows are drawn whole there too, not cut to the columns of the strip that the window's
// painter is clipped to (which left the whole miniature blank).
TEST(KeyRepaints, AMinimapPaintedAloneDrawsItsRowsWhole)
{
    MarkedView v;
    TEasyEdit &e = v.e;
    v.settle();
    e.MiniMap().InvalidateLines(0, MaxInt);
    e.viewport()->repaint(v.minimapStrip());
    // The screen as this paint left it (a whole repaint would draw the picture again).
    const QImage shown = v.onScreen();
    const QRect strip = v.minimapStrip().boundingRect();
    QSet<QRgb> colours;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            colours.insert(shown.pixel(x, y));
    // The background, the shade over the rows in view and its edge at most when blank; the
    // miniature's text brings its highlighting colours.
    EXPECT_GT(colours.size(), 4);
    v.settle();
    EXPECT_EQ(v.onScreen(), v.repainted());
}

// Keys that change one scroll bar (a new line lengthens the vertical range; letters typed
// past the right edge the horizontal one, and scroll the text sideways every few keys)
// repaint that bar only, not the other one with the frame behind both; a sideways scroll
// repaints the text, not the gutter or the minimap beyond the typed line's rows (but for
// the key that first gives the text something to scroll: the minimap's edge shows it), and
// leaves the screen as a whole repaint draws it, the right margin's line included.
TEST(KeyRepaints, KeysThatMoveOneScrollBarLeaveTheOtherAndTheMarginsAlone)
{
    MarkedView v;
    TEasyEdit &e = v.e;
    e.SetScrollBars(TScrollStyle::ssBoth);
    QScrollBar *h = e.horizontalScrollBar(), *vert = e.verticalScrollBar();
    view_test::TPaintedRegion hbar, vbar;
    h->installEventFilter(&hbar);
    vert->installEventFilter(&vbar);
    e.SetCurrentPosition(QPoint(20, 9)); // the end of a text line
    v.settle();
    ASSERT_TRUE(h->isVisible() && vert->isVisible());
    const auto press = [&](Qt::Key Key) {
        v.settle();
        hbar.Region = vbar.Region = QRegion();
        return v.repaintOf([&] { QTest::keyClick(&e, Key); });
    };

    const int vmax = vert->maximum();
    press(Qt::Key_Return);
    EXPECT_EQ(vert->maximum(), vmax + 1);
    EXPECT_FALSE(vbar.Region.isEmpty());
    EXPECT_TRUE(hbar.Region.isEmpty());
    QTest::keyClick(&e, Qt::Key_Backspace);

    const int line = e.CurrentPosition().y();
    const QRect text = e.TextRect();
    int scrolls = 0;
    for (int i = 0; i < 200 && scrolls < 3; ++i) {
        SCOPED_TRACE(i);
        const int before = e.WindowChar(), hmax = h->maximum();
        const QRegion r = press(Qt::Key_M);
        EXPECT_TRUE(vbar.Region.isEmpty());
        if (e.WindowChar() == before)
            continue;
        ++scrolls;
        EXPECT_FALSE(hbar.Region.isEmpty());
        QRegion margins(0, 0, text.x(), text.height());
        if (hmax > 0)
            margins += v.minimapStrip() - v.minimapRows(line, line);
        margins -= v.rows(line, line);
        EXPECT_TRUE((r & margins).isEmpty())
            << "repainted at x " << (r & margins).boundingRect().x();
        EXPECT_EQ(v.onScreen(), v.repainted());
    }
    EXPECT_EQ(scrolls, 3);
}
