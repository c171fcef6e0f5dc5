#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyStrings.h"
#include "testing/TestFolders.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace editor;

namespace {

const char *kHtml = R"(<!DOCTYPE html>
<html>
<head>
  <title>Fold test</title>
  <style>
    body { color: #333; margin: 0; }
    .menu a:hover { text-decoration: underline; }
  </style>
</head>
<body>
  <ul class="menu">
    <li><a href="https://example.com/">Home</a></li>
    <li><a href="about.html">About</a></li>
  </ul>
</body>
</html>)";

// Marks the lines after a head as a block of the given nesting level up to its end line.
void fold(TEasyStrings &s, int head, int last, int level, bool collapsed)
{
    for (int i = head + 1; i <= last; ++i) {
        s.SetHiddenLevel(i, level);
        s.SetVisible(i, false);
    }
    if (collapsed)
        s.SetCollapsed(head, true);
    else
        s.SetExpanded(head, true);
}

bool anyPixelDiffers(const QImage &img, const QRect &r, QRgb bg)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != bg)
                return true;
    return false;
}

} // namespace

TEST(PaintPass, GutterFoldButtonsLineNumbersAndMinimap)
{
    TEasyEditorParser html;
    html.setObjectName(QStringLiteral("HTMLParser"));
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    InitParserScript(html);
    TEasyEdit e;
    e.resize(700, 320);
    e.SetParser(&html);
    e.SetText(QString::fromUtf8(kHtml));
    e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
    e.LineNumbers().SetVisible(true);
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    auto co = e.CollapseOptions();
    co += TEasyCollapseOption::coPaintCollapseLines;
    e.SetCollapseOptions(co);
    TEasyStrings &s = e.EditSource()->Strings();
    fold(s, 2, 8, 1, false); // <head> .. </head>
    fold(s, 4, 7, 2, true);  // <style> .. </style>, closed
    QImage img = e.Render();
    if (qEnvironmentVariableIsSet("CORVANE_PAINT_SHOT"))
        img.save(qEnvironmentVariable("CORVANE_PAINT_SHOT"));

    const int lh = e.Painter().GetDefaultLineHeight();
    // The closed block's lines are gone: the row after <style> shows </head>.
    EXPECT_EQ(e.PixelToTextPoint(QPoint(e.TextRect().x() + 1, 5 * lh + 1)).y(), 8);
    // Fold buttons on the rows of <head> and <style>, nothing on the first row's button cell.
    int x = -1;
    for (int i = 0; i < e.TextRect().x() && x < 0; ++i)
        if (e.GutterItemAt(QPoint(0, 2), i) == 13)
            x = i;
    ASSERT_GE(x, 0);
    EXPECT_EQ(e.GutterItemAt(QPoint(0, 4), x), 12);
    EXPECT_EQ(e.GutterItemAt(QPoint(0, 0), x), -1);
    const QRgb gutter = img.pixel(x + 1, 0 * lh + 1);
    EXPECT_TRUE(anyPixelDiffers(img, QRect(x, 2 * lh, CollapseButtonSize, lh), gutter));
    EXPECT_FALSE(anyPixelDiffers(img, QRect(x, 0, CollapseButtonSize, lh), gutter));
    // The minimap shows text at its top.
    const int mw = e.MiniMap().GetWidth();
    ASSERT_GT(mw, 0);
    const int left = e.viewport()->width() - mw;
    const QRgb bg = img.pixel(e.viewport()->width() - 1, e.viewport()->height() - 1);
    EXPECT_TRUE(anyPixelDiffers(img, QRect(left, 0, 30, 20), bg));
}

TEST(PaintPass, TheMinimapDrawsNoCurrentLineFrameOverTheText)
{
    // The caret line framed in a colour nothing else uses, far enough down that its minimap
    // row lies in the rows of other lines.
    TEasyEdit e;
    e.resize(700, 400);
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("line %1").arg(i);
    e.SetText(lines.join('\n'));
    e.LineNumbers().SetVisible(true);
    auto o2 = e.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    e.SetOptions2(o2);
    TEasyPen pen;
    pen.Color = platform::rgb(1, 2, 250);
    e.LineDivider().SetPen(pen);
    e.LineDivider().SetOptions({TEasyLineDividerOption::ldHighlightCurrentLine,
                                TEasyLineDividerOption::ldSeparateLines});
    const int caretLine = 12;
    e.SetCurrentPosition(QPoint(0, caretLine));
    const QImage img = e.Render();

    const int lh = e.Painter().GetDefaultLineHeight();
    const int minimapLeft = e.viewport()->width() - e.MiniMap().GetFullWidth();
    const QRgb frame = qRgb(1, 2, 250);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < minimapLeft; ++x)
            if (img.pixel(x, y) == frame) {
                // Frame and separator lines belong to the rows of the text area only.
                const int row = y / lh;
                ASSERT_TRUE(y % lh == 0 || y % lh == lh - 1)
                    << "frame colour inside row " << row << " at " << x << "," << y;
            }
    // The frame is there, on the caret line's row.
    EXPECT_EQ(img.pixel(e.TextRect().x() + 50, caretLine * lh), frame);
}
