/*
 * Checks the editor's miniature column at two levels. The first tests drive a minimap object
 * against a stub host with plain fields, so widths, the pixel-to-line mapping, drag scrolling, the
 * shadow strip and fading can be compared with exact numbers. The last two switch the option on in
 * a real editor widget and look for text pixels in the rendered image. Two pixel rows per document
 * line underlie both kinds.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyMinimap.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace editor;

namespace {

class TMapHost : public TEasyMinimapHost {
public:
    bool enabled = true;
    int client = 900, cw = 8, maxRow = 999, rows = 30, line = 0;
    bool horz = false;
    bool MinimapEnabled() const override { return enabled; }
    int MinimapClientWidth() const override { return client; }
    int MinimapDefaultCharWidth() const override { return cw; }
    int MinimapMaxVisibleLine() const override { return maxRow; }
    int MinimapRowsShown() const override { return rows; }
    int MinimapWindowLine() const override { return line; }
    void MinimapSetWindowLine(int r) override
    {
        line = r;
        ++scrolls;
    }
    bool MinimapHorzScrollShown() const override { return horz; }
    // Counts calls to the setter, because the line alone cannot tell no scroll from a scroll to
    // the row already shown.
    int scrolls = 0;
};

} // namespace

TEST(Minimap, WidthsFollowDpiClientAndOptions)
{
    TMapHost host;
    // The width is 100 pixels at 96 dpi and grows in proportion: 100 * 144 / 96 = 150 and 100 *
    // 120 / 96 = 125.
    EXPECT_EQ(TEasyEditorMinimap(&host, 96).Width(), 100);
    EXPECT_EQ(TEasyEditorMinimap(&host, 144).Width(), 150);
    EXPECT_EQ(TEasyEditorMinimap(&host, 120).Width(), 125);

    TEasyEditorMinimap mm(&host, 96);
    EXPECT_EQ(mm.GetWidth(), 100); // 900 / (8 + 1)
    // The 5 extra pixels are the shadow strip beside the miniature.
    EXPECT_EQ(mm.GetFullWidth(), 105);
    host.enabled = false; // minimap off, or page layout
    EXPECT_EQ(mm.GetWidth(), 0);
    EXPECT_EQ(mm.GetFullWidth(), 0);
}

TEST(Minimap, PixelRowsMapToLines)
{
    TMapHost host;
    TEasyEditorMinimap mm(&host, 96);
    mm.SetTopLine(10);
    // The top line counts from 1 and the result from 0, with two pixels per line: y 7 gives 10 - 1
    // + 7 / 2 = 12.
    EXPECT_EQ(mm.PixelYToLine(0), 9);
    EXPECT_EQ(mm.PixelYToLine(1), 9);
    EXPECT_EQ(mm.PixelYToLine(2), 10);
    EXPECT_EQ(mm.PixelYToLine(7), 12);
}

TEST(Minimap, DragScrollsInProportionAndNeverBackwards)
{
    TMapHost host;
    TEasyEditorMinimap mm(&host, 96);
    mm.SetHeight(400);
    // Range: min(2 * 999, 400) - 60 = 340 pixels for 969 rows.
    mm.BeginDrag(100);
    // 34 pixels below the press is a tenth of the travel: 96.9 rows, rounded to 97. The next move
    // ends 50 pixels above the press and is held at row 0.
    mm.DragPage(134);
    EXPECT_EQ(host.line, int(std::lround(34.0 / 340 * 969)));
    mm.DragPage(50);
    EXPECT_EQ(host.line, 0);

    // A document shorter than the window: no travel, so no scrolling at all (a negative
    // range would move the view against the drag).
    host.maxRow = 9;
    host.line = 0;
    host.scrolls = 0;
    mm.BeginDrag(10);
    mm.DragPage(60);
    mm.DragPage(-40);
    EXPECT_EQ(host.scrolls, 0);
    // An exact fit neither.
    host.maxRow = 15;
    host.rows = 15;
    // 2 * 15 - 2 * 15 leaves a range of 0, which must not become a divisor.
    mm.DragPage(60);
    EXPECT_EQ(host.scrolls, 0);
}

TEST(Minimap, ShadowStripRebuiltOnlyOnChange)
{
    TMapHost host;
    TEasyEditorMinimap mm(&host, 96);
    EXPECT_TRUE(mm.RefreshShadowBitmap(platform::rgb(200, 200, 200)));
    EXPECT_FALSE(mm.RefreshShadowBitmap(platform::rgb(200, 200, 200)));
    // Without a horizontal scroll range every pixel is the background.
    const QImage &s = mm.ShadowBitmap();
    ASSERT_EQ(s.width(), 5);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(QColor(s.pixel(x, 0)), QColor(200, 200, 200));
    host.horz = true;
    EXPECT_TRUE(mm.RefreshShadowBitmap(platform::rgb(200, 200, 200)));
    // A grey background darkens step by step; the padding keeps the colour.
    const QImage &d = mm.ShadowBitmap();
    EXPECT_LT(QColor(d.pixel(2, 0)).lightness(), QColor(d.pixel(1, 0)).lightness());
    EXPECT_LT(QColor(d.pixel(1, 0)).lightness(), QColor(d.pixel(0, 0)).lightness());
    EXPECT_EQ(QColor(d.pixel(4, 0)), QColor(200, 200, 200));
}

TEST(Minimap, PendingLinesWidenAndLightnessFades)
{
    TMapHost host;
    TEasyEditorMinimap mm(&host, 96);
    mm.ResetInvalidated();
    mm.InvalidateLines(5, 7);
    mm.InvalidateLines(3, 4);
    // The two ranges join into one span from the smallest start to the largest end.
    EXPECT_EQ(mm.InvalidatedLinesStart(), 3);
    EXPECT_EQ(mm.InvalidatedLinesEnd(), 7);
    EXPECT_DOUBLE_EQ(MinimapLightness(true, 0, false), 0.95);
    // With the first argument true the value falls as the second grows, by 0.075 at 50, and is
    // down to 0.8 at 500. With it false, 500 still gives 0.95.
    EXPECT_DOUBLE_EQ(MinimapLightness(true, 50, false), 0.875);
    EXPECT_DOUBLE_EQ(MinimapLightness(true, 500, false), 0.8);
    EXPECT_DOUBLE_EQ(MinimapLightness(false, 500, false), 0.95);
    EXPECT_DOUBLE_EQ(MinimapLightness(false, 0, true), 0.7);
}

TEST(Minimap, EditorPaintsMiniatureAndNarrowsText)
{
    TEasyEdit e;
    e.resize(800, 300);
    QStringList l;
    for (int i = 0; i < 50; ++i)
        l << QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXX");
    e.SetLines(l);
    const int before = e.TextRect().width();
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    EXPECT_EQ(before - e.TextRect().width(), e.MiniMap().GetFullWidth());
    const QImage img = e.Render();
    // Text pixels appear in the minimap's columns.
    const int left = e.viewport()->width() - e.MiniMap().GetWidth();
    bool ink = false;
    // 50 lines at two pixels each end near y 100, so the bottom right corner shows plain
    // background.
    const QRgb bg = img.pixel(e.viewport()->width() - 2, e.viewport()->height() - 2);
    for (int x = left; x < left + 20 && !ink; ++x)
        ink = img.pixel(x, 1) != bg;
    EXPECT_TRUE(ink);
    // In page layout the minimap takes no room.
    e.SetPageType(TEasyPageType::ptPageLayout);
    EXPECT_EQ(e.MiniMap().GetFullWidth(), 0);
}

// A repaint of the minimap alone, after a paint whose painter is gone, draws its changed
// rows with the painter it is given (the sanitizer build catches the stale one).
TEST(Minimap, MinimapAloneRepaintsItsChangedRows)
{
    TEasyEdit e;
    e.resize(800, 300);
    QStringList l;
    for (int i = 0; i < 50; ++i)
        l << QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXX");
    e.SetLines(l);
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    // Qt ignores repaint() on a hidden widget, so the editor has to be shown.
    e.show();
    (void)e.Render();
    e.Lines()->Put(0, QStringLiteral("                        "));
    e.Lines()->Put(1, QStringLiteral("YYYY"));
    const int full = e.MiniMap().GetFullWidth();
    ASSERT_GT(full, 0);
    e.viewport()->repaint(QRect(e.viewport()->width() - full, 0, full, e.viewport()->height()));
    const QImage img = e.Render();
    const int left = e.viewport()->width() - e.MiniMap().GetWidth();
    const QRgb bg = img.pixel(e.viewport()->width() - 2, e.viewport()->height() - 2);
    bool inkOnSecond = false;
    // y 2 is the first pixel row of the second line, because the first line takes rows 0 and 1.
    for (int x = left; x < left + 20; ++x)
        inkOnSecond = inkOnSecond || img.pixel(x, 2) != bg;
    EXPECT_TRUE(inkOnSecond);
}
