/*
 * Checks the background painter of a control and the free drawing functions. The background tests
 * change options, picture and colours on a widget and look at whether a repaint is due, how often
 * it runs and what lands in the temporary image. The drawing tests paint on a small white image,
 * end the painter and then compare single pixels, choosing points on both sides of an edge.
 */
#include "editor/EasyControls.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace editor;
using namespace platform;

namespace {

// White is the mark of an untouched pixel, so the tests draw in other colours.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Counts the repaints but still calls the base Paint, so the temporary background is really drawn
// and its pixels can be read.
class CountingBackground : public TEasyControlBackground {
public:
    using TEasyControlBackground::TEasyControlBackground;
    int paints = 0;
    void Paint() override
    {
        ++paints;
        TEasyControlBackground::Paint();
    }
};

} // namespace

TEST(ControlBackground, NeedPaintDependsOnOptionAndPicture)
{
    QWidget w;
    w.resize(40, 30);
    // winId() makes Qt create the native window. Without it the paint rectangle is empty and
    // NeedPaint() stays false, whatever the option.
    w.winId(); // the window exists
    TEasyControlBackground bg(&w);
    EXPECT_EQ(bg.GradientStartColor(), 16711680);
    EXPECT_EQ(bg.GradientEndColor(), 0);
    EXPECT_FALSE(bg.NeedPaint());
    bg.SetOption(TEasyBackgroundOption::bgTile);
    EXPECT_FALSE(bg.NeedPaint()) << "tile without a picture";
    bg.SetOption(TEasyBackgroundOption::bgHorzGradient);
    EXPECT_TRUE(bg.NeedPaint()) << "gradient needs no picture";
    bg.SetOption(TEasyBackgroundOption::bgTile);
    bg.SetBitmap(blank(4, 4));
    EXPECT_TRUE(bg.NeedPaint());
}

TEST(ControlBackground, NothingIsPaintedBeforeTheWindowExists)
{
    QWidget w;
    w.resize(40, 30);
    TEasyControlBackground bg(&w);
    bg.SetOption(TEasyBackgroundOption::bgVertGradient);
    EXPECT_TRUE(bg.GetPaintRect().isEmpty());
    // A gradient needs no picture, so here the missing window alone decides.
    EXPECT_FALSE(bg.NeedPaint());
    EXPECT_TRUE(bg.TempBackground().isNull());
}

TEST(ControlBackground, UpdateBracketPaintsOnce)
{
    QWidget w;
    w.resize(20, 10);
    w.winId();
    CountingBackground bg(&w);
    // Three changes between BeginUpdate and EndUpdate lead to one repaint, done by EndUpdate. The
    // image then has the size of the widget.
    bg.BeginUpdate();
    bg.SetOption(TEasyBackgroundOption::bgHorzGradient);
    bg.SetGradientStartColor(rgb(0, 0, 0));
    bg.SetGradientEndColor(rgb(255, 0, 0));
    EXPECT_EQ(bg.paints, 0);
    bg.EndUpdate();
    EXPECT_EQ(bg.paints, 1);
    EXPECT_EQ(bg.TempBackground().size(), QSize(20, 10));
    EXPECT_EQ(QColor(bg.TempBackground().pixel(0, 5)), QColor(0, 0, 0));
}

TEST(ControlBackground, AssignCopiesPictureOptionAndColours)
{
    // Neither object has a widget, so copying must work without one.
    TEasyControlBackground a(nullptr), b(nullptr);
    a.SetBitmap(blank(3, 3));
    a.SetOption(TEasyBackgroundOption::bgCenter);
    a.SetGradientStartColor(rgb(1, 2, 3));
    a.SetGradientEndColor(rgb(4, 5, 6));
    b.Assign(a);
    EXPECT_EQ(b.Option(), TEasyBackgroundOption::bgCenter);
    EXPECT_EQ(b.Bitmap().size(), QSize(3, 3));
    EXPECT_EQ(b.GradientStartColor(), rgb(1, 2, 3));
    EXPECT_EQ(b.GradientEndColor(), rgb(4, 5, 6));
}

TEST(DrawingProcedures, GradientBandsFromBlackToRed)
{
    // The image is two pixels wider than the gradient asked for, so that the last band, at 256 and
    // 257, can be read.
    QImage img = blank(258, 4);
    QPainter p(&img);
    p.setBrush(Qt::green);
    FillGradient(p, 256, 4, false, rgb(0, 0, 0), rgb(255, 0, 0));
    EXPECT_EQ(p.brush().color(), QColor(Qt::green)) << "brush restored";
    p.end();
    // 256 steps, bands two pixels wide.
    EXPECT_EQ(QColor(img.pixel(0, 0)).red(), 0);
    // The reds follow 255 * x / 256 at the start of a band, with the fraction dropped: x = 2 gives
    // 1.99, so 1, and x = 254 gives 253.01, so 253.
    EXPECT_EQ(QColor(img.pixel(2, 0)).red(), 1);
    EXPECT_EQ(QColor(img.pixel(254, 0)).red(), 253);
    EXPECT_EQ(QColor(img.pixel(255, 0)).red(), 253);
    // The band starting at 256 (red 255) is the last one: the loop stops after it.
    EXPECT_EQ(QColor(img.pixel(256, 0)).red(), 255);
    EXPECT_EQ(QColor(img.pixel(257, 0)).red(), 255);
}

TEST(DrawingProcedures, GradientOfEqualColoursIsOneBandAndEmptySizeDrawsNothing)
{
    QImage img = blank(10, 10);
    QPainter p(&img);
    FillGradient(p, 10, 10, true, rgb(9, 9, 9), rgb(9, 9, 9));
    // Black would show over the earlier colour if a width of 0 still painted something.
    FillGradient(p, 0, 10, true, rgb(0, 0, 0), rgb(0, 0, 0));
    p.end();
    EXPECT_EQ(QColor(img.pixel(5, 9)), QColor(9, 9, 9));
}

TEST(DrawingProcedures, WavyLinePointCounts)
{
    struct Case {
        QRect rect;
        int count;
        int firstX;
    } cases[] = {
        {QRect(10, 0, 1, 10), 4, 6},  // width 1 still gives 4 points
        {QRect(0, 0, 12, 10), 7, 0},  // n = 6 -> 3 * ceil(2/3) + 4
        {QRect(0, 0, 24, 10), 13, 0}, // n = 12 -> 3 * ceil(8/3) + 4
        {QRect(3, 0, 20, 10), 13, 0}, // 0 .. 24 after snapping
    };
    for (const Case &c : cases) {
        const QVector<QPoint> pts = WavyLinePoints(c.rect);
        EXPECT_EQ(pts.size(), c.count) << c.rect.x() << "," << c.rect.width();
        // A chain of cubic Bezier curves has one starting point and three more for each curve.
        EXPECT_EQ((pts.size() - 1) % 3, 0);
        EXPECT_EQ(pts[0].x(), c.firstX);
        EXPECT_EQ(pts[0].y(), 10 - 1 - 2);
        EXPECT_EQ(pts[1].y(), 10 - 1);
        // Control points may lie below the rectangle: with a height of 10 this one is at y = 11.
        EXPECT_EQ(pts[2].y(), 10 - 1 + 2);
    }
}

TEST(DrawingProcedures, WavyLineDrawsInItsColourNearTheBottom)
{
    QImage img = blank(30, 12);
    QPainter p(&img);
    DrawWavyLine(p, QRect(0, 0, 24, 12), rgb(255, 0, 0));
    p.end();
    int red = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x)
            if (QColor(img.pixel(x, y)) == QColor(255, 0, 0)) {
                ++red;
                EXPECT_GE(y, 12 - 4);
            }
    EXPECT_GT(red, 10);
}

TEST(DrawingProcedures, FrameFillsOnlyTheRing)
{
    QImage img = blank(10, 10);
    QPainter p(&img);
    FillFrame(p, QRect(0, 0, 10, 10), QRect(2, 2, 6, 6), rgb(0, 0, 255));
    p.end();
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(9, 9)), QColor(0, 0, 255));
    // The inner rectangle covers 2 to 7 both ways, so rows 1 and 8 are the nearest ones of the
    // ring and (2, 2) is the first point left alone.
    EXPECT_EQ(QColor(img.pixel(5, 1)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(5, 8)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::white));
}

TEST(DrawingProcedures, InvertAndDivider)
{
    EXPECT_EQ(InvertColor(rgb(255, 0, 0)), rgb(0, 255, 255));
    // clWindow names a system colour and is not itself an RGB value, so it must be looked up
    // before its channels are inverted.
    EXPECT_EQ(InvertColor(clWindow), rgb(0, 0, 0)); // white window resolved first
    QImage img = blank(10, 10);
    QPainter p(&img);
    DrawDividerLine(p, QRect(0, 2, 10, 4), 3, QPen(QColor(0, 0, 0)), rgb(255, 0, 0));
    p.end();
    EXPECT_EQ(QColor(img.pixel(4, 2)), QColor(0, 0, 0));
    // In the line's row, x = 3 still has the fill colour and x = 4 has the pen's.
    EXPECT_EQ(QColor(img.pixel(3, 2)), QColor(255, 0, 0));
    // The rectangle covers rows 2 to 5, as QRect counts its bottom as top + height - 1. The fill
    // reaches row 6 and stops before row 7.
    EXPECT_EQ(QColor(img.pixel(3, 6)), QColor(255, 0, 0)) << "one below the bottom";
    EXPECT_EQ(QColor(img.pixel(3, 7)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(3, 1)), QColor(Qt::white));
}
