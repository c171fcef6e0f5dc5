// One full screen of highlighted CSS (60 rows x 200 columns) painted into an image by
// the text painter, with the shipped CSS rule script. Target: median under 4 ms.
#include "bench/BenchSupport.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPainter.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStyles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <vector>

using namespace editor;

namespace {

// Sets the number of lines, the image height and the paint loop alike. It must stay above 10 for
// the selected row to be painted.
constexpr int kRows = 60;
constexpr int kCols = 200;

// A document's worth of CSS, every line long enough to fill the 200 columns.
QStringList cssLines()
{
    const QStringList rules = {
        ".navigation > li a:hover, .navigation > li a:focus { color: #1a73e8; "
        "background-color: rgba(26, 115, 232, 0.08); text-decoration: underline; }",
        "@media screen and (max-width: 768px) { .sidebar { display: none; width: 100%; "
        "margin: 0 auto; padding: 12px 16px 12px 16px; border: 1px solid #ddd; } }",
        "/* Layout of the page header: the logo on the left, the menu on the right, "
        "both centred vertically within the bar that stays on top while scrolling */",
        "body { font-family: \"Helvetica Neue\", Arial, sans-serif; font-size: 16px; "
        "line-height: 1.5; color: #333333; background: url(\"images/bg.png\") repeat-x; }",
        "#main-content article.post h2.title::before { content: \"\\2014\"; margin-right: "
        "0.5em; font-weight: 700; letter-spacing: -0.02em; transition: all 0.3s ease; }",
    };
    QStringList lines;
    for (int i = 0; i < kRows; ++i) {
        // Rows cycle through the five rules and are filled up with the next one: row 7 starts with
        // rule 2, the comment, and continues with rule 3.
        QString s = QStringLiteral("    ") + rules[i % rules.size()];
        while (s.size() < kCols)
            s += QStringLiteral(" ") + rules[(i + 1) % rules.size()];
        lines << s.left(kCols + 20);
    }
    return lines;
}

// Answers the painter from fixed values and from lines parsed once in the constructor, so that the
// timed loop measures painting and not parsing.
class CssHost : public TEasyPaintHost, public TEasySettingsOwner {
public:
    // The three settings objects receive the host while it is still being built. That works
    // because the Settings overrides return constants and read no field.
    CssHost() : colors(this), divider(this), styles(this)
    {
        font = QFont(QStringLiteral("Courier New"), 10);
        // The name and the scripts folder are set before InitParserScript, which is given nothing
        // else to tell it which rules to load.
        parser.setObjectName(QStringLiteral("CSSParser"));
        SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        InitParserScript(parser);
        lines = cssLines();
        TEasyParseContext ctx;
        ctx.State = parser.InitialState();
        for (int i = 0; i < lines.size(); ++i) {
            // One code list per line, in the same order, so codes[i] always belongs to lines[i].
            codes.emplace_back();
            ParseLineCodes(parser, i, lines[i], ctx, codes.back());
        }
    }
    TEasyEditorParser parser;
    QFont font;
    TEasyEditorColors colors;
    TEasyLineDivider divider;
    TEasyLineStyles styles;
    QStringList lines;
    std::vector<std::vector<quint16>> codes;

    TEasyEditorOptions SettingsOptions() const override { return {}; }
    bool SettingsQuery(TEasySettingsQuery) const override { return false; }
    void SettingsAction(TEasySettingsAction) override {}
    int SettingsLineNumberWidth() const override { return 0; }
    QWidget *SettingsWidget() const override { return nullptr; }

    const QFont &PaintFont() const override { return font; }
    TColor PaintFontColor() const override { return platform::clWindowText; }
    TColor PaintColor() const override { return platform::clWindow; }
    TColor PaintBackgroundColor() const override { return platform::clWindow; }
    TEasyEditorOptions PaintOptions() const override
    {
        return {TEasyEditorOption::eoEnableSelection, TEasyEditorOption::eoSelectBeyondEol};
    }
    TEasyEditorOptions2 PaintOptions2() const override { return {}; }
    const TEasyEditorColors &PaintColors() const override { return colors; }
    const TEasyLineDivider &PaintLineDivider() const override { return divider; }
    const TEasyLineStyles &PaintLineStyles() const override { return styles; }
    bool PaintFocused() const override { return true; }
    int PaintLineCount() const override { return int(lines.size()); }
    QString PaintLineText(int line) const override { return lines.value(line); }
    // The line must be within the document, as it is not checked. A column past the parsed codes
    // gives NoTokenCode, and so does a negative one, since the cast turns it into a huge value.
    std::uint16_t PaintTokenStyle(int line, int column) const override
    {
        const auto &c = codes[size_t(line)];
        return size_t(column) < c.size() ? c[size_t(column)] : NoTokenCode;
    }
    QPoint PaintCaret() const override { return QPoint(0, 3); }
    bool PaintHasParser() const override { return true; }
    int PaintStyleCount() const override
    {
        // GetStyleCount is not const while the host's paint methods are; the parser itself is not
        // a const object, so the cast is allowed.
        return const_cast<TEasyEditorParser &>(parser).GetStyleCount();
    }
    bool PaintStyleAttributes(int style, TEasyStyleAttr &attr) const override
    {
        auto &p = const_cast<TEasyEditorParser &>(parser);
        // An unknown style returns false and leaves attr untouched.
        if (style < 0 || style >= p.GetStyleCount())
            return false;
        TEasyColor fc;
        TEasyFontStyles fs;
        p.GetFont(style, fc, fs);
        attr.FontColor = fc;
        attr.Bold = fs & fsBold;
        attr.Italic = fs & fsItalic;
        attr.Underline = fs & fsUnderline;
        attr.StrikeOut = fs & fsStrikeOut;
        attr.BkColor = p.GetColor(style);
        return true;
    }
    // Row 10 is selected from column 20 to 60, so that the painter's selection drawing is part of
    // the measured screen. For other rows the columns are left unset.
    bool PaintSelectionOfLine(int line, int &fromCol, int &toCol) const override
    {
        if (line != 10)
            return false;
        fromCol = 20;
        toCol = 60;
        return true;
    }
    bool PaintInSearchRect(int, int) const override { return false; }
};

void BM_PaintCssScreen(benchmark::State &state)
{
    // Declared before the painter, which keeps a pointer to it, and so destroyed after it.
    CssHost host;
    TEasyPainter painter(&host);
    const int lh = painter.GetDefaultLineHeight(), cw = painter.GetDefaultCharWidth();
    // Sized from the painter's own font measures: cells of 8 by 16 pixels would give 1600 by 960.
    QImage img(kCols * cw, kRows * lh, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        painter.SetDrawCanvas(&p);
        TSimplePainterRecord rec;
        // Page, paint area and lines area are all the full image, so no row is left out as lying
        // outside the area to paint.
        rec.PageRect = img.rect();
        rec.PaintRect = img.rect();
        rec.LinesRect = img.rect();
        painter.InitPainterRecord(rec);
        painter.SetCurPainterRecord(&rec);
        for (int r = 0; r < kRows; ++r)
            painter.PaintLine(0, r, host.lines[r], QString(), QRect(0, r * lh, img.width(), lh),
                              true);
        // The record lives only for this pass, so the painter must let go of its address before
        // the pass ends.
        painter.SetCurPainterRecord(nullptr);
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}
// Five repetitions, reported only as aggregates; the median among them is the figure to hold
// against the target.
BENCHMARK(BM_PaintCssScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same screen through the editor control: its own paint pass over a real document,
// gutter and line numbers included.
void BM_EditorRenderCss(benchmark::State &state)
{
    TEasyEdit edit;
    edit.SetParser(&bench_support::ShippedParser("CSSParser"));
    edit.SetText(cssLines().join(QLatin1Char('\n')));
    const int lh = edit.Painter().GetDefaultLineHeight(), cw = edit.Painter().GetDefaultCharWidth();
    // TextRect().x() adds the width of what lies left of the text, so the text area itself keeps
    // room for 200 columns; the 4 spare pixels are slack in each direction.
    edit.resize(edit.TextRect().x() + kCols * cw + 4, kRows * lh + 4);
    edit.show();   // lays the viewport out at its full size
    edit.Render(); // parses the shown lines once
    // The size really reached, to check against 60 by 200. The integer division drops a partly
    // shown row: a height of 970 with 16-pixel lines counts as 60.
    state.counters["rows"] = double(edit.viewport()->height() / lh);
    state.counters["cols"] = double(edit.TextRect().width() / cw);
    for (auto _ : state) {
        QImage img = edit.Render();
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_EditorRenderCss)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
