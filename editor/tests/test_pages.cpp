#include "editor/EasyEditor.h"
#include "editor/EasyPages.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// A host with fixed metrics, so that page geometry does not depend on fonts or screens.
class TFixedHost : public TEasyPagesHost {
public:
    bool layout = true;
    int lines = 1000;
    bool PagesShown() const override { return true; }
    bool PageLayoutShown() const override { return layout; }
    int PagesLineCount() const override { return lines; }
    int PagesLineHeight() const override { return 16; }
    int PagesTextLeft() const override { return 0; }
    int PagesScrollX() const override { return 0; }
    int PagesScrollY() const override { return 0; }
    void PagesRepaint() override { ++repaints; }
    void PagesExtentChanged() override {}
    QSize PagesDpi() const override { return QSize(96, 96); }
    int repaints = 0;
};

} // namespace

TEST(Pages, PaperSizesInMillimetresAndPixels)
{
    struct Case {
        TEasyPageSize size;
        int w, h;
    };
    const Case cases[] = {
        {TEasyPageSize::psLetter, 216, 279},     {TEasyPageSize::psLegal, 216, 357},
        {TEasyPageSize::psExecutive, 184, 267},  {TEasyPageSize::psA3, 297, 420},
        {TEasyPageSize::psA4, 210, 297},         {TEasyPageSize::psA5, 148, 210},
        {TEasyPageSize::psEnvelope10, 105, 241}, {TEasyPageSize::psEnvelopeDL, 110, 220},
        {TEasyPageSize::psEnvelopeC5, 162, 229}, {TEasyPageSize::psEnvelopeMonarch, 98, 191},
        {TEasyPageSize::psOther, 210, 297},
    };
    TEasyPage page;
    for (const Case &c : cases) {
        page.SetPageSize(c.size);
        EXPECT_EQ(page.PageWidth(), c.w) << int(c.size);
        EXPECT_EQ(page.PageHeight(), c.h) << int(c.size);
        // Each axis rounded on its own: mm * 10 * dpi / 254.
        const QSize px = page.GetRealPageSize(QSize(96, 120));
        EXPECT_EQ(px.width(), int(std::lround(c.w * 960.0 / 254)));
        EXPECT_EQ(px.height(), int(std::lround(c.h * 1200.0 / 254)));
    }
}

TEST(Pages, LandscapeSwapsAndCustomWidthMakesOther)
{
    TEasyPage page;
    page.SetPageSize(TEasyPageSize::psA4);
    EXPECT_EQ(page.GetRealPageSize(QSize(96, 96)), QSize(794, 1123));
    page.SetOrientation(TEasyPageOrientation::pgLandscape);
    EXPECT_EQ(page.GetRealPageSize(QSize(96, 96)), QSize(1123, 794));

    page.SetPageWidth(200);
    EXPECT_EQ(page.PageSize(), TEasyPageSize::psOther);
    page.SetPageSize(TEasyPageSize::psA4);
    EXPECT_EQ(page.PageWidth(), 210);
    EXPECT_EQ(page.PageHeight(), 297);
    page.SetPageWidth(-5);
    EXPECT_EQ(page.PageWidth(), 0);
}

TEST(Pages, MacrosExpandByPageAndIgnoreCase)
{
    TFixedHost host;
    TEasyPages pages(&host);
    for (int i = 0; i < 4; ++i)
        pages.Add();
    ASSERT_EQ(pages.Count(), 5);
    const TEasyPage &second = *pages.Items(1);
    EXPECT_EQ(second.ExpandMacros("[PAGE] of [pages]"), "2 of 5");
    EXPECT_EQ(second.ExpandMacros("[Page]/[unknown]/[pages]"), "2/[unknown]/5");
    // A value is not scanned again, and brackets without a name stay.
    EXPECT_EQ(second.ExpandMacros("[] [page][page]"), "[] 22");
    EXPECT_FALSE(second.ExpandMacros("[date]").contains("[date]"));
    // The default footer counts pages.
    EXPECT_EQ(pages.Items(4)->ExpandMacros(pages.Items(4)->Footer().CenterText()), "page 5 of 5");
}

TEST(Pages, HeaderWidthsLeaveRoomForTheOtherTexts)
{
    // Only a left text: the whole width.
    EXPECT_EQ(HeaderTextWidths(600, 100, 0, 0).Left, 600);
    // Left and centre: the left stops before the centre text's half.
    EXPECT_EQ(HeaderTextWidths(600, 100, 120, 0).Left, 600 - 60 - 8);
    // A very wide centre text takes at most a third.
    EXPECT_EQ(HeaderTextWidths(600, 100, 500, 0).Left, 600 - 200 - 8);
    // Left and right: each gives the other at most half the width.
    const THeaderWidths w = HeaderTextWidths(600, 400, 0, 50);
    EXPECT_EQ(w.Left, 600 - 50 - 8);
    EXPECT_EQ(w.Right, 600 - 300 - 8);
    EXPECT_EQ(w.Center, 600 - 200 - 8);
}

TEST(Pages, LazyLayoutFlowsLinesAndFindsPages)
{
    TFixedHost host;
    TEasyPages pages(&host);
    pages.DefaultPage()->SetPageSize(TEasyPageSize::psA4);
    // 1123 - 48 indents = 1075 pixels of text: 67 lines of 16 pixels.
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(0, 0), true), -1);
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(0, 66), true), 0);
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(0, 67), true), 1);
    EXPECT_EQ(pages.Items(1)->FStartLine, 67);
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(3, 999), true), 14);
    EXPECT_EQ(pages.Count(), 15);
    // Beyond the document the last page answers.
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(0, 5000), true), 14);
    // Pages lie one below the other with their gaps.
    EXPECT_EQ(pages.Items(1)->FOuterTop, 24 + 1123 + 24);
    // A shorter document frees the trailing pages.
    host.lines = 100;
    pages.RemoveTrailingPages();
    EXPECT_EQ(pages.Count(), 2);
    // Changing the setup of the first page lays the pages out again.
    pages.DefaultPage()->SetOrientation(TEasyPageOrientation::pgLandscape);
    EXPECT_EQ(pages.GetPageIndexAt(QPoint(0, 50), true), 1);
}

TEST(Pages, EditorShowsPagesWithFooter)
{
    TEasyEdit e;
    e.resize(900, 600);
    QStringList l;
    for (int i = 0; i < 200; ++i)
        l << QStringLiteral("line %1").arg(i);
    e.SetLines(l);
    e.SetPageType(TEasyPageType::ptPageLayout);
    e.Pages().DefaultPage()->SetPageSize(TEasyPageSize::psA5);
    const QImage img = e.Render();
    // The border around the page and the page itself differ.
    EXPECT_NE(img.pixel(2, 2), img.pixel(e.TextRect().x() + 64 + 40, 200));
    EXPECT_GT(e.Pages().Count(), 0);
}
