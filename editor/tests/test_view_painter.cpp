/*
 * Tests line painting without an editor widget: a fake host supplies text, tokens, selections and
 * colours, the painter draws into a small image, and the checks read pixels from it. The fixture
 * replaces font measurements with fixed ones, so expected positions are plain arithmetic. A test
 * fills the host's fields, paints lines into chosen rows, ends the QPainter and only then samples
 * the image. Further cases cover indent guides, conversion between text and pixel positions,
 * measured metrics, custom drawing and the minimap.
 */
#include "editor/EasyPainter.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <map>

using namespace editor;
using namespace platform;

namespace {

// Column c starts at pixel c * 8 and row r at r * 14, with the text baseline 11 pixels below the
// row top.
constexpr int LH = 14, CW = 8, BASE = 11;

// Answers the painter's questions from public fields that a test can change between two paint
// calls, and acts as owner for the colour, divider and line style objects it holds. Whatever a
// test does not need is answered with a neutral constant.
class FakeHost : public TEasyPaintHost, public TEasySettingsOwner {
public:
    FakeHost() : colors(this), divider(this), styles(this) { font = QFont("Courier New", 10); }

    QFont font;
    TEasyEditorOptions options{TEasyEditorOption::eoEnableSelection,
                               TEasyEditorOption::eoSelectBeyondEol};
    TEasyEditorOptions2 options2;
    // Members are built in declaration order, so options is already set if one of these objects
    // asks its owner during construction.
    TEasyEditorColors colors;
    TEasyLineDivider divider;
    TEasyLineStyles styles;
    QStringList lines;
    // One token code per column, keyed by line; lines or columns without an entry are reported as
    // NoTokenCode.
    std::map<int, QVector<std::uint16_t>> tokens;
    std::vector<TEasyStyleAttr> parserStyles;
    // Start and end column keyed by line, the end being exclusive. MaxInt as the end means the
    // selection runs on past the line end.
    std::map<int, std::pair<int, int>> selection;
    // Line -1 matches no line, so nothing is treated as the current line until a test places the
    // caret.
    QPoint caret{0, -1};
    bool focused = true;
    bool liveSpell = false;
    int blockIndent = 2;
    std::map<int, int> lineStyle;

    // TEasySettingsOwner
    TEasyEditorOptions SettingsOptions() const override { return options; }
    bool SettingsQuery(TEasySettingsQuery) const override { return false; }
    void SettingsAction(TEasySettingsAction) override {}
    int SettingsLineNumberWidth() const override { return 0; }
    QWidget *SettingsWidget() const override { return nullptr; }

    // TEasyPaintHost
    const QFont &PaintFont() const override { return font; }
    TColor PaintFontColor() const override { return clBlack; }
    TColor PaintColor() const override { return clWindow; }
    TColor PaintBackgroundColor() const override { return clWindow; }
    TEasyEditorOptions PaintOptions() const override { return options; }
    TEasyEditorOptions2 PaintOptions2() const override { return options2; }
    const TEasyEditorColors &PaintColors() const override { return colors; }
    const TEasyLineDivider &PaintLineDivider() const override { return divider; }
    const TEasyLineStyles &PaintLineStyles() const override { return styles; }
    bool PaintFocused() const override { return focused; }
    int PaintBlockIndent() const override { return blockIndent; }
    int PaintLineCount() const override { return int(lines.size()); }
    // value() returns an empty string for an index outside the list, so asking for a neighbour
    // before the first or after the last line does no harm.
    QString PaintLineText(int line) const override { return lines.value(line); }
    std::uint16_t PaintTokenStyle(int line, int column) const override
    {
        auto it = tokens.find(line);
        if (it == tokens.end() || column >= it->second.size())
            return NoTokenCode;
        return it->second[column];
    }
    int PaintLineStyle(int line) const override
    {
        auto it = lineStyle.find(line);
        // The value is an index into styles, and -1 stands for a line without a style.
        return it == lineStyle.end() ? -1 : it->second;
    }
    QPoint PaintCaret() const override { return caret; }
    bool PaintLiveSpell() const override { return liveSpell; }
    // There is no separate switch: filling parserStyles is what makes the host appear to have a
    // highlighter.
    bool PaintHasParser() const override { return !parserStyles.empty(); }
    int PaintStyleCount() const override { return int(parserStyles.size()); }
    bool PaintStyleAttributes(int style, TEasyStyleAttr &attr) const override
    {
        // Codes that are not a plain style index are refused and attr is left untouched, so the
        // caller must not use it after a false result.
        if (style < 0 || style >= int(parserStyles.size()))
            return false;
        attr = parserStyles[size_t(style)];
        return true;
    }
    bool PaintSelectionOfLine(int line, int &fromCol, int &toCol) const override
    {
        auto it = selection.find(line);
        // The two outputs are set only when the line has a selection; after false they keep the
        // caller's values.
        if (it == selection.end())
            return false;
        fromCol = it->second.first;
        toCol = it->second.second;
        return true;
    }
    bool PaintInSearchRect(int, int) const override { return false; }

    bool customDraw = false;
    std::vector<TEasyDrawStates> customCalls;
    bool PaintHasCustomDraw() const override { return customDraw; }
    bool PaintCustomDraw(QPainter &canvas, const QRect &rect, TEasyDrawStates states, int, int,
                         QStringView) override
    {
        // Records the call before deciding, so calls that the handler declines are counted too.
        customCalls.push_back(states);
        // Only the call made before the text is painted is taken over. The true result tells the
        // painter that the text is done; the false below leaves the normal drawing in place.
        if (states.has(TEasyDrawState::csdBeforePaint) && states.has(TEasyDrawState::csdText)) {
            canvas.fillRect(rect, QColor(0, 0, 255));
            return true;
        }
        return false;
    }
};

struct Canvas {
    // Room for 40 columns and 4 rows. The format has no transparency, so filled areas can be
    // compared for exact equality.
    QImage img{40 * CW, 4 * LH, QImage::Format_RGB32};
    // Declared after the image so that it is destroyed first; a QPainter must not outlive the
    // device it paints on.
    QPainter p;
    Canvas()
    {
        img.fill(QColor(1, 2, 3)); // nothing paints this colour
        p.begin(&img);
    }
    QColor at(int x, int y) const { return QColor(img.pixel(x, y)); }
    // Whether any pixel of the cell (col, row) has the colour; glyph edges are
    // antialiased, so text colours are matched within a tolerance.
    bool cellHas(int col, int row, const QColor &c, int tolerance = 0) const
    {
        // Adds up the differences of the three channels. Against pure red, a glyph pixel of (220,
        // 40, 30) differs by 35 + 40 + 30 = 105 and passes a tolerance of 120, while the default
        // of 0 asks for the exact colour.
        for (int y = row * LH; y < (row + 1) * LH; ++y)
            for (int x = col * CW; x < (col + 1) * CW; ++x) {
                const QColor p = at(x, y);
                if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                        std::abs(p.blue() - c.blue()) <=
                    tolerance)
                    return true;
            }
        return false;
    }
};

TEasyStyleAttr style(TColor fg, TColor bg = clNone, bool bold = false)
{
    TEasyStyleAttr a;
    a.FontColor = fg;
    a.BkColor = bg;
    a.Bold = bold;
    return a;
}

const QColor kWindow(255, 255, 255);
const QColor kSelBack = toQColor(clHighlight);

} // namespace

// GoogleTest builds a new fixture for each test, so host settings do not carry over. The host
// comes before the painter, which holds a pointer to it and so has to be destroyed first.
class PainterTest : public ::testing::Test {
protected:
    FakeHost host;
    TEasyPainter painter{&host};
    Canvas canvas;
    void SetUp() override
    {
        // Has to come before any painting, as the expected coordinates rest on these values and
        // not on the font installed on the machine.
        painter.SetFixedMetrics(LH, CW, BASE);
        painter.SetDrawCanvas(&canvas.p);
    }
    // The document line and the row on the canvas are separate, so a line can be drawn at any
    // height. Returns the height that the painter reports for it.
    int paint(int line, int row = 0)
    {
        // The rectangle spans the full canvas width, so the space after the text is painted and
        // can be sampled.
        return painter.PaintLine(0, line, host.lines.value(line), QString(),
                                 QRect(0, row * LH, canvas.img.width(), LH), true);
    }
};

TEST_F(PainterTest, EmptyLineFillsTheRowAndReturnsOneLineHeight)
{
    host.lines = {""};
    TEasyPen pen;
    pen.Color = rgb(255, 0, 0);
    host.divider.SetPen(pen);
    host.divider.SetOptions({TEasyLineDividerOption::ldSeparateLines});
    EXPECT_EQ(paint(0), LH);
    canvas.p.end();
    EXPECT_EQ(canvas.at(3 * CW, 5), kWindow) << "row end filled with the background";
    // The separator uses the row's own first pixel line, so it adds nothing to the height of 14
    // returned above.
    EXPECT_EQ(canvas.at(3 * CW, 0), QColor(255, 0, 0)) << "separator across the top";
    EXPECT_EQ(canvas.at(3 * CW, LH + 2), QColor(1, 2, 3)) << "nothing below the row";
}

TEST_F(PainterTest, CurrentLineIsHighlightedAndFramed)
{
    host.lines = {"", "ab"};
    host.caret = QPoint(0, 1);
    TEasyBrush brush;
    brush.Color = rgb(255, 255, 0);
    host.divider.SetBrush(brush);
    TEasyPen pen;
    pen.Color = rgb(0, 0, 255);
    host.divider.SetPen(pen);
    host.divider.SetOptions({TEasyLineDividerOption::ldHighlightCurrentLine});
    paint(0, 0);
    paint(1, 1);
    canvas.p.end();
    EXPECT_EQ(canvas.at(10 * CW, 5), kWindow) << "other lines keep the background";
    EXPECT_EQ(canvas.at(10 * CW, LH + 5), QColor(255, 255, 0)) << "past the text too";
    EXPECT_EQ(canvas.at(0, LH + 5), QColor(255, 255, 0)) << "text drawn transparently";
    EXPECT_EQ(canvas.at(10 * CW, LH), QColor(0, 0, 255)) << "frame on top";
    // 2 * LH - 1 is 27, the last pixel line of the row, so the frame stays within it and does not
    // touch the next row.
    EXPECT_EQ(canvas.at(10 * CW, 2 * LH - 1), QColor(0, 0, 255)) << "frame at the bottom";
}

TEST_F(PainterTest, RowBelowTheTextAreaPaintsNothing)
{
    host.lines = {"abc"};
    TSimplePainterRecord rec;
    // The text area is one row high, so a row starting at y = 14 lies just outside. The result 0
    // tells the caller that no height was used.
    rec.LinesRect = QRect(0, 0, canvas.img.width(), LH);
    painter.SetCurPainterRecord(&rec);
    EXPECT_EQ(painter.PaintLine(0, 0, "abc", QString(), QRect(0, LH, 100, LH), true), 0);
    // The record is a local variable and the painter was given its address, so the pointer is
    // taken back once it is no longer needed.
    painter.SetCurPainterRecord(nullptr);
    canvas.p.end();
    EXPECT_EQ(canvas.at(4, LH + 4), QColor(1, 2, 3));
}

TEST_F(PainterTest, SelectionPastTheLineEndOnlyWithSelectBeyondEol)
{
    host.lines = {"abc", "abc"};
    host.selection[0] = {1, MaxInt};
    host.selection[1] = {1, MaxInt};
    paint(0, 0);
    // Changed between the two calls with no notice to the painter, so this also shows that the
    // option is read from the host at each paint.
    host.options -= TEasyEditorOption::eoSelectBeyondEol;
    paint(1, 1);
    canvas.p.end();
    // Column 10 lies past the three characters of "abc", so only the fill after the text decides
    // its colour.
    EXPECT_EQ(canvas.at(10 * CW, 5), kSelBack);
    EXPECT_EQ(canvas.at(10 * CW, LH + 5), kWindow);
    // The selected text itself is on the selection background either way.
    EXPECT_TRUE(canvas.cellHas(1, 0, kSelBack));
    EXPECT_TRUE(canvas.cellHas(1, 1, kSelBack));
    EXPECT_FALSE(canvas.cellHas(0, 1, kSelBack));
}

TEST_F(PainterTest, InactiveSelectionUsesTheInactiveColours)
{
    host.lines = {"abc"};
    host.selection[0] = {0, MaxInt};
    host.focused = false;
    paint(0);
    canvas.p.end();
    EXPECT_EQ(canvas.at(10 * CW, 5), toQColor(clBtnFace));
}

TEST_F(PainterTest, TokenColoursAndColorSelection)
{
    host.lines = {"abcd", "abcd"};
    // Style 0 is black without a background of its own, style 1 red on green. The token codes
    // below are indexes into this list.
    host.parserStyles = {style(clBlack), style(rgb(255, 0, 0), rgb(0, 255, 0))};
    host.tokens[0] = {1, 1, 0, 0};
    host.tokens[1] = {1, 1, 1, 1};
    // Columns 0 and 1 are selected. Column 3 has the same token but lies outside, so it has to
    // keep the green background.
    host.selection[1] = {0, 2};
    // Lets selected text keep its token colour, which the check for red in the selected cell
    // depends on.
    host.options += TEasyEditorOption::eoColorSelection;
    paint(0, 0);
    paint(1, 1);
    canvas.p.end();
    EXPECT_EQ(canvas.at(1, 1), QColor(0, 255, 0)) << "token background";
    EXPECT_TRUE(canvas.cellHas(0, 0, QColor(255, 0, 0), 120)) << "token text colour";
    EXPECT_FALSE(canvas.cellHas(2, 0, QColor(0, 255, 0)));
    // Selected text keeps its token colour, on the selection background.
    EXPECT_TRUE(canvas.cellHas(0, 1, kSelBack));
    EXPECT_TRUE(canvas.cellHas(0, 1, QColor(255, 0, 0), 120));
    EXPECT_TRUE(canvas.cellHas(3, 1, QColor(0, 255, 0)));
}

TEST_F(PainterTest, MisspelledWordKeepsKeywordColoursAndGetsTheWave)
{
    host.lines = {"bad word"};
    host.parserStyles = {style(clBlack), style(rgb(0, 0, 255))};
    host.liveSpell = true;
    // The code joins two facts: the offset marks the word as misspelled and the 1 is the style
    // index. The painter has to separate them again to find the blue of style 1.
    const std::uint16_t miss = MisspelledBase + 1;
    host.tokens[0] = {miss, miss, miss, 0, 0, 0, 0, 0};
    paint(0);
    canvas.p.end();
    EXPECT_TRUE(canvas.cellHas(0, 0, QColor(0, 0, 255), 120)) << "keyword colour kept";
    const QColor red = toQColor(host.colors.LiveSpellColor());
    bool waveUnderWord = false;
    for (int y = BASE; y < LH; ++y)
        for (int x = 0; x < 3 * CW; ++x)
            waveUnderWord |= canvas.at(x, y) == red;
    EXPECT_TRUE(waveUnderWord);
    // ASSERT stops at the first wrong pixel; the area holds 14 * 32 = 448 pixels, which EXPECT
    // could turn into as many messages.
    for (int y = 0; y < LH; ++y)
        for (int x = 4 * CW; x < 8 * CW; ++x)
            ASSERT_NE(canvas.at(x, y), red) << "no wave under a correct word";
}

TEST_F(PainterTest, LineStyleColoursPaintTheLine)
{
    host.lines = {"ab"};
    TEasyLineStyle *st = host.styles.Add();
    st->SetName("Error");
    st->SetBackColor(rgb(255, 200, 200));
    // The value 0 is the index of the style just added, the first in the host's list.
    host.lineStyle[0] = 0;
    // Needed for the check at column 20 only; the cells of the text take the style's colour as
    // part of the line.
    host.options += TEasyEditorOption::eoLineStyleBeyondEol;
    paint(0);
    canvas.p.end();
    EXPECT_EQ(canvas.at(1, 1), QColor(255, 200, 200));
    EXPECT_EQ(canvas.at(20 * CW, 5), QColor(255, 200, 200)) << "beyond the line end";
}

TEST_F(PainterTest, IndentGuidesWithZeroBlockIndentAreClampedAndEnd)
{
    host.lines = {"    x", "", "    y"};
    host.options2 += TEasyEditorOption2::eoDrawIndentLines;
    // A step of 0 would never move on to the next guide, so it has to be raised to at least 1.
    // That puts guides at columns 1, 2 and 3 in front of text at column 4.
    host.blockIndent = 0;
    paint(1, 1); // a blank line takes the indent of its neighbours
    canvas.p.end();
    const QColor guide = toQColor(rgb(0xC0, 0xC0, 0xC0));
    for (int col = 1; col < 4; ++col) {
        bool found = false;
        // One matching pixel anywhere in the row's height is enough, so the check does not depend
        // on whether the guide is solid or dotted.
        for (int y = LH; y < 2 * LH; ++y)
            found |= canvas.at(col * CW, y) == guide;
        EXPECT_TRUE(found) << "guide at column " << col;
    }
    // Column 4 is where the neighbours' text begins, so the guides have to stop before it.
    bool beyond = false;
    for (int y = LH; y < 2 * LH; ++y)
        beyond |= canvas.at(4 * CW, y) == guide;
    EXPECT_FALSE(beyond);
    EXPECT_EQ(painter.IndentPainter().GuideIndent(1), 4);
}

// Guide indents are remembered for the lines painted lately only: they follow an edit, a
// change of the line count, and stay right past the number of lines remembered.
TEST_F(PainterTest, IndentGuidesFollowEditsAndLongBlankRuns)
{
    TIndentPainter &guides = painter.IndentPainter();
    host.lines = {"  a", "", "      b", "", "", "    c"};
    const int first[] = {2, 6, 6, 6, 6, 4}; // a blank line takes the deeper neighbour
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(guides.GuideIndent(i), first[i]) << i;

    host.lines[2] = "b";
    guides.EditorSourceChanged();
    EXPECT_EQ(guides.GuideIndent(2), 0);
    EXPECT_EQ(guides.GuideIndent(1), 2);
    // No notification this time: the changed line count alone has to make the old indents invalid.
    // The line "    c" moves from index 5 to 6 and keeps its 4.
    host.lines.insert(0, "        z");
    EXPECT_EQ(guides.GuideIndent(0), 8) << "a new line count is read anew";
    EXPECT_EQ(guides.GuideIndent(6), 4);

    // A blank run longer than the lines remembered, between two indents.
    host.lines = QStringList(200000, QString());
    host.lines.first() = "   x";
    host.lines.last() = "     y";
    guides.EditorSourceChanged();
    for (const int line : {100000, 1, 199998, 150000, 0, 199999})
        EXPECT_EQ(guides.GuideIndent(line), line == 0 ? 3 : 5) << line;
}

TEST_F(PainterTest, TextPointsAndPixels)
{
    host.lines = QStringList(20, "x");
    struct Case {
        QPoint text;
        QPoint start;
        QPoint pixel;
    } cases[] = {
        {{0, 0}, {0, 0}, {0, 0}},
        {{3, 5}, {0, 2}, {3 * CW, 3 * LH}},
        {{MaxInt, 4}, {0, 0}, {MaxInt, 4 * LH}},
        {{2, MaxInt}, {0, 0}, {2 * CW, MaxInt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(painter.TextToPixelPoint(c.text, c.start, false, false), c.pixel);

    // Pixel 29 is 5 pixels into column 3: exact mode rounds down to 3, otherwise it goes to the
    // nearest border, 4. With 3 pixels in, it stays at 3. In the row case, y = 140 is row 10,
    // which would end at 154, beyond the limit of 140, so the result is 9.
    struct Back {
        QPoint pixel;
        int maxLine;
        bool exact;
        QPoint text;
    } back[] = {
        {{3 * CW + 5, 2 * LH + 1}, 1000, true, {3, 2}},
        {{3 * CW + 5, 2 * LH + 1}, 1000, false, {4, 2}}, // past half a cell
        {{3 * CW + 3, 0}, 1000, false, {3, 0}},
        {{0, 10 * LH}, 10 * LH, true, {0, 9}}, // a row passing the limit counts one less
        {{MaxInt, 0}, 1000, true, {MaxInt, 0}},
    };
    for (const Back &b : back)
        EXPECT_EQ(painter.PixelToTextPoint(b.pixel, QPoint(0, 0), b.maxLine, false, false, false,
                                           b.exact),
                  b.text)
            << b.pixel.x() << "," << b.pixel.y();

    // Only whole cells count: 83 / 8 gives 10 columns, and the 3 pixels left over are ignored.
    EXPECT_EQ(painter.ScrollPageSize(QRect(0, 0, 10 * CW + 3, 5 * LH), 0), QSize(10, 5));
    // An area without width gives -1 columns, so callers have to expect a negative width while the
    // row count stays valid.
    EXPECT_EQ(painter.ScrollPageSize(QRect(0, 0, 0, 5 * LH), 0), QSize(-1, 5));
    int endChar = 0;
    EXPECT_EQ(painter.LinesOnPage(QPoint(0, 2), QRect(0, 0, 100, 5 * LH), endChar), 5);
    EXPECT_EQ(endChar, MaxInt);
    EXPECT_EQ(painter.LinesOnPage(QPoint(0, 18), QRect(0, 0, 100, 5 * LH), endChar), 2);
    EXPECT_EQ(painter.GetCaretSize(), QSize(2, LH));
}

TEST_F(PainterTest, PainterRecordSnapsToTheCharacterGrid)
{
    TSimplePainterRecord rec;
    rec.PageRect = QRect(30, 0, 300, 10 * LH);
    rec.PaintRect = QRect(30 + 2 * CW + 3, LH + 4, 5 * CW, 2 * LH);
    rec.PageStartLine = 4;
    // The record is both input and output: the columns and start line are filled in, and PaintRect
    // is moved back to the cell borders.
    painter.InitPainterRecord(rec);
    EXPECT_EQ(rec.BegChar, 2);
    EXPECT_EQ(rec.EndChar, 7 + 1);
    EXPECT_EQ(rec.PaintRect.x(), 30 + 2 * CW);
    EXPECT_EQ(rec.PaintRect.y(), LH);
    EXPECT_EQ(rec.StartLine, 5);
}

TEST(PainterMetrics, MeasuredFromTheFont)
{
    // Uses its own host and painter instead of the fixture, whose fixed metrics would hide the
    // measuring.
    FakeHost host;
    TEasyPainter painter(&host);
    const QFontMetrics fm(host.font);
    EXPECT_EQ(painter.GetDefaultLineHeight(), fm.height() + 1);
    EXPECT_EQ(painter.GetDefaultCharWidth(), fm.averageCharWidth());
    EXPECT_EQ(painter.GetBaseLine(), fm.ascent());
    // The host's font changes in place, which the painter cannot notice. The QFontMetrics above
    // also keeps describing the 10 point font, so it still serves as the old value.
    host.font.setPointSize(20);
    EXPECT_EQ(painter.GetDefaultLineHeight(), fm.height() + 1) << "kept until FontChanged";
    painter.FontChanged();
    EXPECT_GT(painter.GetDefaultLineHeight(), fm.height() + 1);
}

TEST_F(PainterTest, CustomDrawCanTakeOverTheText)
{
    host.lines = {"abc"};
    host.customDraw = true;
    paint(0);
    canvas.p.end();
    EXPECT_EQ(canvas.at(1, 1), QColor(0, 0, 255)) << "the handler drew the text cells";
    EXPECT_EQ(canvas.at(10 * CW, 5), kWindow) << "the row end is filled as usual";
    // Checked with ASSERT because the entries are indexed next. The entries show the order: before
    // painting, after painting, then after the text.
    ASSERT_EQ(host.customCalls.size(), 4u);
    EXPECT_TRUE(host.customCalls[0].has(TEasyDrawState::csdBeforePaint));
    EXPECT_TRUE(host.customCalls[1].has(TEasyDrawState::csdAfterPaint));
    EXPECT_TRUE(host.customCalls[2].has(TEasyDrawState::csdAfterText));
}

TEST(PainterMinimap, OnePixelColumnAndTwoRowsPerCharacter)
{
    FakeHost host;
    host.lines = {"ab  x", "abab"};
    TEasyPainter painter(&host);
    painter.SetMinimapMode(true);
    // A character becomes one pixel wide and two high, so column c of line n sits at x = c and y =
    // 2 * n and 2 * n + 1.
    EXPECT_EQ(painter.GetDefaultLineHeight(), 2);
    EXPECT_EQ(painter.GetDefaultCharWidth(), 1);
    QImage img(20, 6, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    QPainter p(&img);
    painter.SetDrawCanvas(&p);
    // Minimap mode is given the image itself as well as the painter on it, and both have to refer
    // to the same bitmap.
    painter.SetMinimapBitmap(&img);
    EXPECT_EQ(painter.PaintLine(0, 0, host.lines[0], QString(), QRect(0, 0, 20, 2), true), 2);
    painter.PaintLine(0, 1, host.lines[1], QString(), QRect(0, 2, 20, 2), true);
    // A row at the bitmap's last pixel row writes no glyph pixels past the bitmap.
    painter.PaintLine(0, 1, host.lines[1], QString(), QRect(0, 5, 20, 2), true);
    p.end();
    const QColor white(255, 255, 255);
    // Column 2 is one of the two blanks in "ab  x"; both of its pixels are checked.
    EXPECT_EQ(QColor(img.pixel(2, 0)), white) << "a blank is the background";
    EXPECT_EQ(QColor(img.pixel(2, 1)), white);
    EXPECT_EQ(QColor(img.pixel(10, 1)), white) << "the row end is filled";
    // The same character in the same colours gives the same two pixels.
    EXPECT_EQ(img.pixel(0, 0), img.pixel(0, 2));
    EXPECT_EQ(img.pixel(1, 1), img.pixel(3, 3));
}
