#include "editor/EasyRuler.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;
using Opt = TEasyRuler::TEasyRulerOption;

namespace {

TEasyRulerSlider *sliderOf(TEasyRuler &r, TEasyRulerSliderType type)
{
    for (int i = 0; i < r.Sliders().Count(); ++i)
        if (r.Sliders().Items(i)->SliderType() == type)
            return r.Sliders().Items(i);
    return nullptr;
}

} // namespace

TEST(Ruler, OrientationRemakesSlidersWithHorizontalDefaults)
{
    TEasyRuler r;
    ASSERT_EQ(r.Sliders().Count(), 4);
    sliderOf(r, TEasyRulerSliderType::rtLeft)->SetIndent(50);

    r.SetOrientation(TEasyRulerOrientation::roVertical);
    EXPECT_EQ(r.Sliders().Count(), 0);
    EXPECT_EQ(r.size(), QSize(25, 400));

    r.SetOrientation(TEasyRulerOrientation::roHorizontal);
    ASSERT_EQ(r.Sliders().Count(), 4);
    EXPECT_EQ(r.size(), QSize(400, 25));
    const TEasyRulerSliderType order[] = {
        TEasyRulerSliderType::rtFirst, TEasyRulerSliderType::rtLeft, TEasyRulerSliderType::rtBottom,
        TEasyRulerSliderType::rtRight};
    const int tops[] = {3, 10, 17, 10};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Sliders().Items(i)->SliderType(), order[i]);
        EXPECT_EQ(r.Sliders().Items(i)->Top(), tops[i]);
        EXPECT_EQ(r.Sliders().Items(i)->Indent(), 0);
    }
    EXPECT_EQ(r.Sliders().Items(3)->FIndentOrientation, TEasyIndentOrientation::ioRight);

    // Switching sliders off and on again goes through the same maker.
    r.SetOptions({Opt::roDiscrete});
    EXPECT_EQ(r.Sliders().Count(), 0);
    r.SetOptions({Opt::roDiscrete, Opt::roShowSliders});
    EXPECT_EQ(r.Sliders().Count(), 4);
}

TEST(Ruler, SnapTable)
{
    struct Case {
        TEasyRulerUnits units;
        int ppm, in, out;
    } cases[] = {
        {TEasyRulerUnits::erInches, 8, 30, 24},     // quarter inch at 96 ppi is 24 px
        {TEasyRulerUnits::erInches, 8, 36, 48},     // 1.5 quarters rounds up
        {TEasyRulerUnits::erInches, 8, -30, -24},   // left of the zero point
        {TEasyRulerUnits::erMilimeters, 8, 10, 9},  // 2.5 mm is 9.45 px
        {TEasyRulerUnits::erMilimeters, 8, 20, 19}, // two marks
        {TEasyRulerUnits::erMilimeters, 8, 4, 0},
        {TEasyRulerUnits::erPixels, 8, 23, 16}, // down to the mark
        {TEasyRulerUnits::erCharacters, 7, 20, 14},
    };
    TEasyRuler r;
    r.SetPpi(96);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        r.SetUnits(c.units);
        r.SetPixelsPerMark(c.ppm);
        EXPECT_EQ(r.Snap(c.in), c.out);
    }
    r.SetOptions({Opt::roShowSliders});
    EXPECT_EQ(r.Snap(23), 23);
    r.SetPixelsPerMark(0);
    EXPECT_EQ(r.PixelsPerMark(), 1);
}

TEST(Ruler, MarkTextsPerUnit)
{
    TEasyRuler r;
    const QString dot(QChar(0x00B7));
    r.SetUnits(TEasyRulerUnits::erMilimeters);
    EXPECT_EQ(r.MarkText(1), dot);
    EXPECT_EQ(r.MarkText(2), "|");
    EXPECT_EQ(r.MarkText(8), "2");
    r.SetUnits(TEasyRulerUnits::erPixels);
    EXPECT_EQ(r.MarkText(3), "");
    EXPECT_EQ(r.MarkText(8), "2");
    r.SetUnits(TEasyRulerUnits::erCharacters);
    EXPECT_EQ(r.MarkText(8), "8");
}

TEST(Ruler, LeftSliderSnapsAndCarriesBottom)
{
    TEasyRuler r;
    r.SetPpi(96);
    r.SetUnits(TEasyRulerUnits::erInches);
    r.SetPageStart(10);
    r.SetLeftPageIndent(20);
    TEasyRulerSlider *left = sliderOf(r, TEasyRulerSliderType::rtLeft);
    TEasyRulerSlider *bottom = sliderOf(r, TEasyRulerSliderType::rtBottom);
    TEasyRulerSlider *first = sliderOf(r, TEasyRulerSliderType::rtFirst);
    r.DragSliderTo(*left, r.ZeroPoint() + 30);
    EXPECT_EQ(left->Indent(), 24);
    EXPECT_EQ(bottom->Indent(), 24);
    EXPECT_EQ(first->Indent(), 0);

    // The bottom slider moves the left one with it and the first-line slider by the change.
    first->SetIndent(10);
    r.DragSliderTo(*bottom, r.ZeroPoint() + 48);
    EXPECT_EQ(left->Indent(), 48);
    EXPECT_EQ(first->Indent(), 34);
}

TEST(Ruler, SlidersKeepFortyPixelsFromOppositeOnes)
{
    TEasyRuler r;
    r.SetOptions({Opt::roShowSliders}); // no snapping
    r.SetPageStart(0);
    r.SetPageEnd(400);
    r.SetLeftPageIndent(20);
    r.SetRightPageIndent(30);
    TEasyRulerSlider *left = sliderOf(r, TEasyRulerSliderType::rtLeft);
    TEasyRulerSlider *right = sliderOf(r, TEasyRulerSliderType::rtRight);
    right->SetIndent(10); // at 400 - 10 - 30 = 360
    ASSERT_EQ(r.SliderPosition(*right), 360);

    r.DragSliderTo(*left, 390);
    EXPECT_EQ(r.SliderPosition(*left), 320);
    EXPECT_EQ(left->Indent(), 300);

    r.DragSliderTo(*right, 100); // held right of the left slider (and the earlier ones)
    EXPECT_EQ(r.SliderPosition(*right), 360);
    left->SetIndent(0);
    sliderOf(r, TEasyRulerSliderType::rtBottom)->SetIndent(0);
    r.DragSliderTo(*right, 100);
    EXPECT_EQ(r.SliderPosition(*right), 100);
    EXPECT_EQ(right->Indent(), 400 - 30 - 100);
}

TEST(Ruler, IndentationDragLimits)
{
    TEasyRuler r;
    r.SetOptions({Opt::roShowSliders});
    r.SetPageStart(10);
    r.SetPageEnd(410);
    TEasyRulerIndentation *leftMargin = r.Indentations().Items(0);
    TEasyRulerIndentation *rightMargin = r.Indentations().Items(1);
    rightMargin->SetIndent(50);

    r.DragIndentationTo(*leftMargin, QPoint(-100, 5));
    EXPECT_EQ(leftMargin->Indent(), 2);
    r.DragIndentationTo(*leftMargin, QPoint(1000, 5));
    EXPECT_EQ(leftMargin->Indent(), 410 - 50 - 40 - 10);
    leftMargin->SetIndent(36);
    r.DragIndentationTo(*rightMargin, QPoint(20, 5));
    EXPECT_EQ(rightMargin->Indent(), 410 - 36 - 10 - 40);
    r.DragIndentationTo(*rightMargin, QPoint(1000, 5));
    EXPECT_EQ(rightMargin->Indent(), 2);

    // Snapping a narrow margin to the scale does not take it below the grip's minimum.
    r.SetOptions({Opt::roDiscrete, Opt::roShowSliders});
    r.SetUnits(TEasyRulerUnits::erInches);
    r.DragIndentationTo(*leftMargin, QPoint(12, 5));
    EXPECT_EQ(leftMargin->Indent(), 2);
}

TEST(Ruler, MouseDragEndsWithOneChangePerItem)
{
    QWidget host;
    host.resize(500, 300);
    auto *r = new TEasyRuler(&host);
    r->SetOptions({Opt::roDrawMoveLine}); // no sliders over the margin's grip
    host.show();
    std::vector<TEasyRulerItem *> changes;
    r->OnChange = [&](TEasyRuler *, TEasyRulerItem *item) { changes.push_back(item); };

    TEasyRulerIndentation *leftMargin = r->Indentations().Items(0);
    const int edge = r->IndentationEdge(*leftMargin);
    QTest::mousePress(r, Qt::LeftButton, {}, QPoint(edge + 3, 20));
    // QTest's mouseMove carries no buttons; the drag is sent as the window would.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 23, 20), QPointF(edge + 23, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &move);
    EXPECT_EQ(leftMargin->PrevIndent(), 36);
    EXPECT_EQ(leftMargin->Indent(), 59);
    EXPECT_EQ(r->DrawX(), 59);
    QTest::mouseRelease(r, Qt::LeftButton, {}, QPoint(edge + 23, 20));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], leftMargin);
    EXPECT_FALSE(leftMargin->Dragging());
    EXPECT_EQ(r->DrawX(), -1);

    // With fixed indents the margin can be gripped but never moves.
    r->SetOptions({Opt::roFixedIndents});
    const int edge2 = r->IndentationEdge(*leftMargin);
    QTest::mousePress(r, Qt::LeftButton, {}, QPoint(edge2, 20));
    QMouseEvent move2(QEvent::MouseMove, QPointF(edge2 + 40, 20), QPointF(edge2 + 40, 20),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &move2);
    EXPECT_EQ(leftMargin->Indent(), 59);
    QTest::mouseRelease(r, Qt::LeftButton, {}, QPoint(edge2 + 40, 20));
}

TEST(Ruler, PaintsMarginsAndScale)
{
    // Marks a hundred pixels apart, so that the pixels looked at lie away from any text,
    // whatever fonts the machine has.
    TEasyRuler r;
    r.SetPageStart(20);
    r.SetPageEnd(380);
    r.SetUnits(TEasyRulerUnits::erPixels);
    r.SetPixelsPerMark(100);
    const QImage img = r.Render();
    const QColor face = platform::toQColor(platform::clBtnFace);
    const QColor shadow = platform::toQColor(platform::clBtnShadow);
    EXPECT_EQ(img.pixelColor(5, 12), face);          // before the page
    EXPECT_EQ(img.pixelColor(390, 12), face);        // after it
    EXPECT_EQ(img.pixelColor(30, 12), shadow);       // left margin
    EXPECT_EQ(img.pixelColor(380 - 20, 12), shadow); // right margin
    EXPECT_EQ(img.pixelColor(200, 2), face);         // top band
    // The second mark is written "|" at 2 * 100 pixels from the zero point. However thin or
    // light the font draws it, the scale there differs from the blank scale half way between
    // two marks.
    const int zero = r.ZeroPoint();
    const int blank = zero + 150;
    auto inked = [&](int from, int to) {
        for (int x = from; x <= to; ++x)
            for (int y = 5; y < img.height() - 7; ++y)
                if (img.pixelColor(x, y) != img.pixelColor(blank, y))
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(blank - 20, blank + 20)) << "nothing is written between the marks";
    EXPECT_TRUE(inked(zero + 200 - 4, zero + 200 + 4));
    EXPECT_FALSE(inked(zero + 100 - 20, zero + 100 + 20)); // odd marks are not written in pixels
}
