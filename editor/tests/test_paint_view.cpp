// The editor's paint pass as a whole: scrolling repaints only what it uncovers, the
// minimap's picture survives scrolling intact, custom drawing around gutter elements,
// gutter images, formatting marks and the selection at the end of a broken row.
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyStrings.h"
#include "testing/TestFolders.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

#include <vector>

using namespace editor;

namespace {

QStringList numberedLines(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1: .rule { color: red; margin: %2px; }").arg(i).arg(i % 17);
    return l;
}

// Records the rectangles the control is asked to paint.
struct PaintLog {
    // One rectangle per paint pass, in viewport coordinates, in the order the passes ran. Tests
    // clear it before the step they want to measure.
    std::vector<QRect> areas;
    // Assigning the handler replaces one set earlier. It captures this log by pointer, so the log
    // must neither move nor go away while the editor can still paint.
    void attach(TEasyEdit &e)
    {
        e.OnCustomDraw = [this](TCustomEasyEdit *, QPainter &, const QRect &r, int, int,
                                QStringView, TEasyDrawStates st, bool &) {
            // The same callback also runs for gutter, line and text steps. Taking just the start
            // of the pass keeps it at one entry per repaint.
            if (st.has(TEasyDrawState::csdBeforeEditorPaint))
                areas.push_back(r);
        };
    }
    // Adds up the areas without merging them, so a pixel painted in two passes counts twice and
    // the sum can exceed the viewport's size.
    int paintedPixels() const
    {
        int n = 0;
        for (const QRect &r : areas)
            n += r.width() * r.height();
        return n;
    }
};

// Handling one event can post another, such as a paint request after a show or a scroll, so the
// queue is run three times. It does not wait for events that arrive later.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Renders the whole editor and cuts out the rightmost columns, as wide as the minimap and as high
// as the viewport.
QImage minimapStrip(TEasyEdit &e)
{
    const QImage img = e.Render();
    const int w = e.MiniMap().GetWidth();
    return img.copy(e.viewport()->width() - w, 0, w, e.viewport()->height());
}

// The mask drops the alpha byte, so colours compare equal whatever their opacity. The rectangle
// must lie inside the image. QRect's right and bottom are inclusive, so a fully matching area
// gives exactly width times height.
int countPixels(const QImage &img, const QRect &r, QRgb color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

} // namespace

// The cases build on each other: each one scrolls from where the one before stopped, so their
// order matters. The painted area tells whether the scroll reused the pixels already shown.
TEST(PaintView, SmallScrollsRepaintOnlyTheUncoveredRows)
{
    TEasyEdit e;
    e.resize(600, 400);
    e.SetLines(numberedLines(500));
    e.show();
    settle();
    PaintLog log;
    log.attach(e);
    const int lh = e.Painter().GetDefaultLineHeight();
    const int vh = e.viewport()->height();

    struct Case {
        const char *name;
        int line, chr;
        bool partial;
    } cases[] = {
        {"three rows down", 3, 0, true},
        {"two rows back up", 1, 0, true},
        {"four columns right", 1, 4, true},
        {"more than half a window down", 1 + vh / lh, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.areas.clear();
        // Setting just the coordinate that differs gives each case one scroll in one direction, so
        // the measured area belongs to that scroll alone.
        if (c.line != e.WindowLine())
            e.SetWindowLine(c.line);
        if (c.chr != e.WindowChar())
            e.SetWindowChar(c.chr);
        settle();
        ASSERT_FALSE(log.areas.empty());
        // A partial repaint may cover less than a quarter of the viewport, summed over its passes.
        // A full one must cover at least the whole, and may cover more if several passes ran.
        const int all = vh * e.viewport()->width();
        if (c.partial)
            EXPECT_LT(log.paintedPixels(), all / 4);
        else
            EXPECT_GE(log.paintedPixels(), all);
    }
    // What the window shows after the scrolls is what a full repaint draws.
    const QPoint at = e.viewport()->mapTo(&e, QPoint(0, 0));
    // The grab reads what is really on screen, including pixels that scrolling moved and did not
    // redraw. It is taken from the editor's window, hence the viewport's offset within it, and
    // converted so both pictures compare in one format.
    const QImage shown =
        e.screen()
            ->grabWindow(e.winId(), at.x(), at.y(), e.viewport()->width(), e.viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, e.Render());
}

// Two editors with the same text visit the same lines. One keeps its minimap picture from frame to
// frame, the other drops it before each comparison, so a fault in reusing the picture shows as a
// difference.
TEST(PaintView, MinimapPictureSurvivesScrolling)
{
    TEasyEdit scrolled, fresh;
    for (TEasyEdit *e : {&scrolled, &fresh}) {
        e->resize(700, 300);
        e->SetLines(numberedLines(3000));
        auto o2 = e->Options2();
        o2 += TEasyEditorOption2::eoMinimap;
        e->SetOptions2(o2);
    }
    scrolled.Render();
    // Down by small and large steps, then back up, each frame drawn on the way.
    for (int line : {5, 6, 40, 400, 390, 2990, 2000, 1995})
        for (TEasyEdit *e : {&scrolled, &fresh}) {
            // The scrolled editor comes first in the inner loop, so it has moved to the line and
            // drawn its frame before the fresh one is compared with it.
            e->SetWindowLine(line);
            if (e == &scrolled) {
                scrolled.Render();
                continue;
            }
            SCOPED_TRACE(line);
            // Marking the lines as changed and dropping the picture together force the fresh
            // minimap to be built from nothing at this position.
            fresh.MiniMap().InvalidateLines(0, MaxInt);
            fresh.MiniMap().DropPicture();
            EXPECT_EQ(minimapStrip(scrolled), minimapStrip(fresh));
        }
}

// Compares the minimap before and after one line changes. The strip is checked in three bands, so
// a missed edit and damage to neighbouring lines are told apart.
TEST(PaintView, MinimapRedrawsOnlyChangedLinesButShowsEdits)
{
    TEasyEdit e;
    e.resize(700, 300);
    e.SetLines(numberedLines(200));
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    const QImage before = minimapStrip(e);
    e.EditSource()->Strings().Put(3, QString(80, u'#'));
    e.InvalidateMinimapLines(3, 3);
    const QImage after = minimapStrip(e);
    // Rows 3 (pixel rows 6 and 7) changed; the rest of the picture is as it was.
    EXPECT_NE(before.copy(0, 6, before.width(), 2), after.copy(0, 6, after.width(), 2));
    EXPECT_EQ(before.copy(0, 0, before.width(), 6), after.copy(0, 0, after.width(), 6));
    EXPECT_EQ(before.copy(0, 8, before.width(), 100), after.copy(0, 8, after.width(), 100));
}

// Records the custom draw calls of one render to check their order and number, then swaps in
// handlers that claim the gutter and finally the whole pass.
TEST(PaintView, CustomDrawAroundTheGutterAndThePass)
{
    TEasyEdit e;
    e.resize(500, 200);
    e.SetLines(numberedLines(20));
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintGutter;
    e.SetOptions(o);
    e.Gutter().SetWidth(60);
    TEasyLineStyle *style = e.LineStyles().Add();
    style->SetImageIndex(2);
    e.EditSource()->SetLineStyle(1, 0);
    e.EditSource()->SetBookMark(4, QPoint(0, 1));

    struct Call {
        TEasyDrawStates states;
        int line, chr;
    };
    std::vector<Call> calls;
    e.OnCustomDraw = [&](TCustomEasyEdit *, QPainter &, const QRect &, int line, int chr,
                         QStringView, TEasyDrawStates st, bool &) {
        // Text calls are left out so that the list holds the calls around the pass, the gutter and
        // the lines, which are the ones counted here.
        if (!st.has(TEasyDrawState::csdText) && !st.has(TEasyDrawState::csdAfterText))
            calls.push_back({st, line, chr});
    };
    e.Render();
    // Counts calls that have both states set. The default of -2 means any line; -1 would not do,
    // since these calls already use it to say that there is no image.
    auto count = [&](TEasyDrawState what, TEasyDrawState when, int line = -2) {
        int n = 0;
        for (const Call &c : calls)
            n += c.states.has(what) && c.states.has(when) && (line == -2 || c.line == line);
        return n;
    };
    using S = TEasyDrawState;
    ASSERT_FALSE(calls.empty());
    // The two calls that enclose the pass must be the first and the last, with the gutter calls
    // between them.
    EXPECT_TRUE(calls.front().states.has(S::csdBeforeEditorPaint));
    EXPECT_TRUE(calls.back().states.has(S::csdAfterEditorPaint));
    EXPECT_EQ(count(S::csdGutter, S::csdBeforePaint), 1);
    EXPECT_EQ(count(S::csdGutter, S::csdAfterPaint), 1);
    EXPECT_EQ(count(S::csdGutterLine, S::csdBeforePaint), 1);
    EXPECT_EQ(count(S::csdGutterLine, S::csdAfterPaint), 1);
    // Line 1 shows its line-style image and its bookmark; Line carries the image index.
    EXPECT_EQ(count(S::csdGutterImage, S::csdBeforePaint, 2), 1);
    EXPECT_EQ(count(S::csdGutterImage, S::csdAfterPaint, 4), 1);
    // Each row is offered the next free cell once, with the last image it shows.
    int offers = 0;
    for (const Call &c : calls)
        if (c.states.has(S::csdCustomGutterImage)) {
            ++offers;
            EXPECT_FALSE(c.states.has(S::csdAfterPaint));
            EXPECT_EQ(c.chr, c.line == 1 ? 4 : -1);
        }
    // Without a lower bound the checks in the loop would also pass if no offer had been made at
    // all.
    EXPECT_GE(offers, 10);

    // A handled gutter fill leaves the gutter to the handler.
    e.OnCustomDraw = [](TCustomEasyEdit *, QPainter &p, const QRect &r, int, int, QStringView,
                        TEasyDrawStates st, bool &handled) {
        if (st.has(TEasyDrawState::csdGutter) && st.has(TEasyDrawState::csdBeforePaint)) {
            p.fillRect(r, QColor(0, 200, 0));
            handled = true;
        }
    };
    QImage img = e.Render();
    // 0x00C800 is the handler's green, 200 being C8 in hex. Finding it near the bottom left shows
    // that the editor did not paint its own gutter over it.
    EXPECT_EQ(img.pixel(1, e.viewport()->height() - 2) & 0xFFFFFF, 0x00C800u);

    // A handled start of the pass leaves the whole client area to the handler.
    e.OnCustomDraw = [](TCustomEasyEdit *, QPainter &, const QRect &, int, int, QStringView,
                        TEasyDrawStates st,
                        bool &handled) { handled = st.has(TEasyDrawState::csdBeforeEditorPaint); };
    img = e.Render();
    // This handler claims the pass but draws nothing, so the white that the rendered image starts
    // with must remain in every pixel.
    EXPECT_EQ(countPixels(img, img.rect(), qRgb(255, 255, 255)), img.width() * img.height());
}

// Puts a red 6 by 6 square in the gutter and looks for its rows in the rendered picture, then asks
// the hit test for the same place.
TEST(PaintView, GutterImagesAreCentredInTheirRow)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetLines(numberedLines(10));
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintGutter;
    e.SetOptions(o);
    QImage mark(6, 6, QImage::Format_RGB32);
    mark.fill(QColor(255, 0, 0));
    // The list is changed in a local variable and handed back with SetImages. Indexing with 3
    // needs a list of at least four images.
    QVector<QImage> images = e.Gutter().Images();
    images[3] = mark;
    e.Gutter().SetImages(images);
    TEasyLineStyle *style = e.LineStyles().Add();
    style->SetImageIndex(3);
    e.EditSource()->SetLineStyle(2, 0);
    const int lh = e.Painter().GetDefaultLineHeight();
    // The offset (lh - 6) / 2 assumes a row taller than the image.
    ASSERT_GT(lh, 6);
    const QImage img = e.Render();
    // The scan goes downwards, so the first red pixel sets the top and the last one found sets the
    // bottom. If none is found both stay -1 and the checks fail.
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < e.Gutter().GetWidth(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF0000u) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    // With a line height of 17 the top is 2 * 17 + 11 / 2 = 39, an odd remainder leaving the spare
    // pixel below the image. Six rows then end at 39 + 5 = 44.
    EXPECT_EQ(top, 2 * lh + (lh - 6) / 2);
    EXPECT_EQ(bottom, top + 5);
    // The mouse finds the image where it is drawn.
    EXPECT_EQ(e.GutterImageAt(2, 0, e.Gutter().Indent() + 2), 3);
    EXPECT_EQ(e.GutterImageAt(1, 0, e.Gutter().Indent() + 2), -1);
}

TEST(PaintView, FormattedLinesLineUpWithTheShownText)
{
    TEasyEdit e;
    e.SetLines({QStringLiteral("a b"), QStringLiteral("\tx"), QStringLiteral("head {"),
                QStringLiteral("  inner"), QStringLiteral("}")});
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintFormattingMarks;
    e.SetOptions(o);
    e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
    TEasyStrings &s = e.EditSource()->Strings();
    s.SetHiddenLevel(3, 1);
    s.SetVisible(3, false);
    s.SetCollapsed(2, true);
    s.SetHiddenMark(2, QStringLiteral("{..}"));

    QString shown, marks;
    e.FormattedLine(0, shown, marks);
    // The shown text gets a blank for the end-of-line mark, so that both strings keep the same
    // length and a column means the same place in both.
    EXPECT_EQ(shown, QStringLiteral("a b "));
    EXPECT_EQ(marks, QStringLiteral(u"a\u00B7b\u00B6"));
    e.FormattedLine(2, shown, marks);
    EXPECT_EQ(marks, QStringLiteral(u"head\u00B7{{..}\u00B6"));
    EXPECT_EQ(shown.size(), marks.size());
    // The text "head {" takes six columns. The four characters of the fold mark and the
    // end-of-line mark add five, which the shown text fills with blanks.
    EXPECT_EQ(shown.mid(6), QStringLiteral("     "));

    // A handler can drop a mark; without marks only a collapsed head has a marks text.
    e.OnGetFormattingMark = [](TCustomEasyEdit *, int, TEasyFormattingMark m, QChar &c) {
        // Setting the character to null drops the mark, and the marks text gets shorter by one
        // instead of holding a blank.
        if (m == TEasyFormattingMark::fmEol)
            c = QChar();
    };
    e.FormattedLine(0, shown, marks);
    EXPECT_EQ(marks, QStringLiteral(u"a\u00B7b"));
    o -= TEasyEditorOption::eoPaintFormattingMarks;
    e.SetOptions(o);
    e.FormattedLine(0, shown, marks);
    EXPECT_TRUE(marks.isEmpty());
    e.FormattedLine(2, shown, marks);
    // With marks off the blank in the head stays a blank, but the fold mark is still there because
    // it does not depend on the option.
    EXPECT_EQ(marks, QStringLiteral("head {{..}"));
}

TEST(PaintView, TabMarkSitsInTheMiddleOfItsSpan)
{
    TEasyEdit e;
    e.SetSourceOptions(e.SourceOptions() | srUseTab);
    e.SetLines({QStringLiteral("\tx"), QStringLiteral("ab\ty")});
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintFormattingMarks;
    e.SetOptions(o);
    QString shown, marks;
    e.FormattedLine(0, shown, marks);
    ASSERT_EQ(shown.size(), marks.size());
    // The tab is the first character, so the column of the x equals the number of columns the tab
    // fills.
    const int span = int(shown.indexOf(u'x'));
    ASSERT_GT(span, 1);
    // A span of 8 puts the mark at column 3, a span of 4 at column 1. The lower bound of 0 keeps a
    // short span from giving a negative column.
    EXPECT_EQ(marks.indexOf(QChar(0x00BB)), std::max(span / 2 - 1, 0));
    EXPECT_EQ(marks[span], u'x');
}

TEST(PaintView, EndOfFileRowFollowsMarksUnlessItsMarkIsDropped)
{
    TEasyEdit e;
    e.resize(300, 200);
    e.SetLines({QStringLiteral("one")});
    auto o = e.Options();
    o += TEasyEditorOption::eoPaintFormattingMarks;
    e.SetOptions(o);
    const int lh = e.Painter().GetDefaultLineHeight();
    // The text has one line, so the row right below it is the end-of-file row. Three columns from
    // the left edge of the text are enough to catch its mark.
    const QRect eofRow(e.TextRect().x(), lh, 3 * e.Painter().GetDefaultCharWidth(), lh);
    const QRgb bg = platform::toQColor(e.PaintBackgroundColor()).rgb();
    QImage img = e.Render();
    // Fewer background pixels than the area holds means that something was drawn there, without
    // tying the test to a glyph's shape.
    EXPECT_LT(countPixels(img, eofRow, bg), eofRow.width() * eofRow.height());
    e.OnGetFormattingMark = [](TCustomEasyEdit *, int, TEasyFormattingMark m, QChar &c) {
        if (m == TEasyFormattingMark::fmEof)
            c = QChar();
    };
    img = e.Render();
    EXPECT_EQ(countPixels(img, eofRow, bg), eofRow.width() * eofRow.height());
}

TEST(PaintView, SelectionReachesTheEndOfABrokenRow)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetWordWrap(true);
    const int cw = e.Painter().GetDefaultCharWidth();
    const QRect text = e.TextRect();
    // Whole columns that fit in the text area. More than 20 are needed so that the W - 10 letters
    // below reach past column 5, where the selection starts.
    const int W = text.width() / cw;
    ASSERT_GT(W, 20);
    // The first row breaks after the blank, ten columns short of the row's width.
    e.SetLines({QString(W - 10, u'a') + u' ' + QString(50, u'b'), QStringLiteral("next")});
    auto o = e.Options();
    o += TEasyEditorOption::eoSelectBeyondEol;
    e.SetOptions(o);
    e.setFocus();
    // From the middle of the first row into the second line.
    e.SetSelection(TRect{5, 0, 2, 1}, TEasySelType::slStream);
    // The selection colours depend on whether the editor paints as focused, so the test asks for
    // that state instead of assuming that setFocus took effect.
    const int lh = e.Painter().GetDefaultLineHeight();
    TColor fg, selBg;
    e.Colors().SelectionColors(e.PaintFocused(), fg, selBg);
    const QRgb sel = platform::toQColor(selBg).rgb() & 0xFFFFFF;
    // The first row's text ends after W - 9 columns. With W = 45 that is 36 columns, and this
    // point lies in the middle of column 41, well inside the empty part. The second point tests
    // the right edge itself.
    const QPoint gap(text.x() + (W - 4) * cw + cw / 2, lh / 2);
    const QPoint edge(text.right() - 1, lh / 2);
    QImage img = e.Render();
    EXPECT_EQ(img.pixel(gap) & 0xFFFFFF, sel);
    EXPECT_EQ(img.pixel(edge) & 0xFFFFFF, sel);
    // Without the option the part right of the row's text keeps the background.
    o -= TEasyEditorOption::eoSelectBeyondEol;
    e.SetOptions(o);
    img = e.Render();
    EXPECT_NE(img.pixel(gap) & 0xFFFFFF, sel);
    EXPECT_NE(img.pixel(edge) & 0xFFFFFF, sel);
}

TEST(PaintView, UrlUnderlineSpansExactlyTheUrlColumns)
{
    TEasyEdit e;
    e.resize(600, 120);
    e.SetSourceOptions(e.SourceOptions() | srHighlightUrls);
    const QString prefix = QStringLiteral("go to ");
    const QString url = QStringLiteral("http://example.com/page");
    e.SetLines({prefix + url + QStringLiteral(" now")});
    const QImage img = e.Render();
    const int cw = e.Painter().GetDefaultCharWidth();
    const int lh = e.Painter().GetDefaultLineHeight();
    const int x0 = e.TextRect().x();
    // The prefix has 6 characters and the URL 23, so the underline should start 6 columns into the
    // text and end on the last pixel of column 28, counted from 0.
    const int urlLeft = x0 + int(prefix.size()) * cw;
    const int urlRight = urlLeft + int(url.size()) * cw - 1;
    const QRgb link = platform::toQColor(e.Colors().HyperStringColor()).rgb() & 0xFFFFFF;
    // The underline is the pixel row in which every column of the URL has the link colour.
    int underline = -1;
    // Letters leave gaps between them, so a row in which the link colour fills the full width can
    // be told from rows that just cross the glyphs.
    for (int y = 0; y < lh && underline < 0; ++y)
        if (countPixels(img, QRect(urlLeft, y, urlRight - urlLeft + 1, 1), link) ==
            urlRight - urlLeft + 1)
            underline = y;
    ASSERT_GE(underline, 0);
    // The link colour must stop at both ends: none under the prefix, and none under the four
    // columns of " now".
    EXPECT_EQ(countPixels(img, QRect(x0, underline, urlLeft - x0, 1), link), 0);
    EXPECT_EQ(countPixels(img, QRect(urlRight + 1, underline, 4 * cw, 1), link), 0);
}

TEST(PaintView, PartOfAWrappedRowRepaintsLikeTheWhole)
{
    TEasyEdit e;
    e.resize(500, 200);
    e.SetWordWrap(true);
    e.SetLines({QString(300, u'a'), QStringLiteral("tail")});
    // Every paint starts on magenta, so whatever the pass leaves out shows.
    std::vector<QRect> areas;
    // The handler paints before the editor does and leaves the handled flag alone, so the normal
    // pass follows and has to cover the magenta.
    e.OnCustomDraw = [&](TCustomEasyEdit *, QPainter &p, const QRect &r, int, int, QStringView,
                         TEasyDrawStates st, bool &) {
        if (st.has(TEasyDrawState::csdBeforeEditorPaint)) {
            p.fillRect(r, Qt::magenta);
            areas.push_back(r);
        }
    };
    e.show();
    settle();
    // Only a strip right of the middle is repainted: it must show the text of every
    // wrapped row it crosses, not only of the first.
    const QRect text = e.TextRect();
    // The strip is 40 pixels wide and three rows high. It starts in the middle of the text, so the
    // pass has to begin inside wrapped rows.
    const QRect strip(text.x() + text.width() / 2, 0, 40, 3 * e.Painter().GetDefaultLineHeight());
    areas.clear();
    e.viewport()->update(strip);
    settle();
    // Exactly one pass over exactly the strip proves that the pixels compared below come from a
    // partial repaint.
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], strip);
    const QPoint at = e.viewport()->mapTo(&e, strip.topLeft());
    const QImage shown = e.screen()
                             ->grabWindow(e.winId(), at.x(), at.y(), strip.width(), strip.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, e.Render().copy(strip));
    // Each of the three rows shows its text there.
    const int lh = e.Painter().GetDefaultLineHeight();
    const QRgb bg = platform::toQColor(e.PaintBackgroundColor()).rgb();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The grabbed picture starts at the strip's corner, so its bands begin at x 0 and not at
        // the strip's place in the viewport.
        const QRect band(0, row * lh, strip.width(), lh);
        EXPECT_LT(countPixels(shown, band, bg), band.width() * band.height());
        EXPECT_EQ(countPixels(shown, band, qRgb(255, 0, 255)), 0);
    }
}

TEST(PaintView, HighlightedWordsGetTheirBackground)
{
    // Highlights belong to the runs of syntax painting: the editor has a highlighter.
    TEasyEditorParser css;
    css.setObjectName(QStringLiteral("CSSParser"));
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    InitParserScript(css);
    // Declared after the parser, so it is destroyed first and never outlives the parser it was
    // given.
    TEasyEdit e;
    e.resize(500, 120);
    e.SetParser(&css);
    e.SetLines({QStringLiteral("x color y z color w")});
    e.HighlightFindWords(QStringLiteral("color"), false);
    const QImage img = e.Render();
    const int cw = e.Painter().GetDefaultCharWidth();
    const int lh = e.Painter().GetDefaultLineHeight();
    const int x0 = e.TextRect().x();
    // Glyph pixels cover part of the highlight, so a third of the word's area in this colour is
    // taken as enough, while the gap between the words must have none.
    const QRgb found = platform::toQColor(e.Colors().SelectedMatchColor()).rgb();
    // Both occurrences (columns 2 and 12) are marked, the text between them is not.
    for (int col : {2, 12})
        EXPECT_GT(countPixels(img, QRect(x0 + col * cw, 0, 5 * cw, lh), found), 5 * cw * lh / 3)
            << col;
    // Columns 7 to 11 hold " y z ", which lies exactly between the two matches at 2 to 6 and 12 to
    // 16.
    EXPECT_EQ(countPixels(img, QRect(x0 + 7 * cw, 0, 5 * cw, lh), found), 0);
}
