/*
 * Draws a text editor's rows on a fixed character grid and, in minimap mode, the same rows as a
 * picture two pixels high per row. Cell size and baseline are measured from the host's font on
 * first use and dropped by FontChanged; the conversions between pixels and text positions use the
 * same cell size, so hit testing agrees with drawing. PaintLine picks a line's override colours
 * and calls paintRow, which limits the columns to those in view, has paintRowText split the text
 * into chunks of one look, then fills the row end and adds guides, dividers and bookmark marks.
 * doTextOut settles a chunk's colours and passes it to drawCells, or to minimapOut for the
 * minimap. These steps share the canvas, the current painter record and the minimap picture as
 * members, which must be set before a row is painted.
 */
#include "editor/EasyPainter.h"

#include "editor/EasyFontMan.h"

#include <QGlyphRun>
#include <QPainter>
#include <QStringView>

#include <algorithm>
#include <bitset>

namespace editor {


namespace {

// Longest stretch of text given to one doTextOut call: 1200 characters of one look go out as 512,
// 512 and 176. This also bounds the glyph buffers that drawCells fills per call.
constexpr int kChunkLimit = 512;

QColor qc(TColor c)
{
    return platform::toQColor(c);
}

// Codes up to 32 count as blank, so a line of tabs is blank as well, and an empty string gives
// true. A no-break space, code 160, makes the text non-blank.
bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

// Minimap glyphs of one (text colour, background, font style): the two pixels of every
// character rendered so far. Runs share their colours, so one palette serves a whole run and
// a character costs two table reads once it has been seen.
struct TEasyPainter::MinimapPalette {
    // Index 0 is the upper pixel and index 1 the lower one. An entry means something only once its
    // bit in ready is set.
    QRgb ascii[128][2];
    std::bitset<128> ready;
    // Characters from code 128 up, keyed by UTF-16 unit, so the halves of a surrogate pair get
    // separate entries.
    QHash<char16_t, QPair<QRgb, QRgb>> other;
};

// ---------------------------------------------------------------------------
// Indent guides

TIndentPainter::TIndentPainter(TEasyPaintHost *editor) : FEditor(editor)
{
    // Builds FPen from the colour the member starts with, so PaintLine has its dotted pen even if
    // no colour is ever set.
    SetColor(FColor);
}

void TIndentPainter::SetColor(TColor value)
{
    FColor = value;
    // Every other pixel: a dotted guide that stays light over any text colour.
    FPen = QPen(qc(value), 1, Qt::CustomDashLine);
    // Dash lengths are in pen widths, and the pen is one wide: one pixel on, one off.
    FPen.setDashPattern({1, 1});
    // Cosmetic keeps the width at one pixel when the painter is scaled.
    FPen.setCosmetic(true);
    // Qt's default square cap would lengthen each dash by half a pen width at both ends and close
    // the one-pixel gaps.
    FPen.setCapStyle(Qt::FlatCap);
}

// Must be called after an edit. GuideIndent notices a changed line count by itself, but not an
// edit that keeps the count. Both maps go together because a blank line's guide indent comes from
// its neighbours, so one edited line can change the guides of others.
void TIndentPainter::EditorSourceChanged()
{
    FLineIndents.clear();
    FDrawIndents.clear();
}

// Returns the number of leading spaces, or -2 for a blank line, which tells GuideIndent to look at
// the neighbours. A tab ends the count: two spaces, a tab and a word give 2. The result is
// remembered per line.
int TIndentPainter::lineIndent(int line)
{
    const auto known = FLineIndents.find(line);
    if (known != FLineIndents.end())
        return known->second;
    std::int16_t v = -2;
    const QString s = FEditor->PaintLineText(line);
    if (!isBlankText(s)) {
        int n = 0;
        while (n < s.size() && s[n] == u' ')
            ++n;
        // The maps store 16-bit values, so a longer indent is capped instead of wrapping to a
        // negative number that could pass for the blank marker.
        v = std::int16_t(std::min(n, 32767));
    }
    FLineIndents.emplace(line, v);
    return v;
}

// Gives the column below which guides are drawn. A line with text uses its own indent; a blank one
// uses the largest of its own spaces and the indents of the nearest non-blank lines above and
// below, so guides run on through gaps. A blank line between indents 4 and 8 gets 8. Line numbers
// outside the document give 0.
int TIndentPainter::GuideIndent(int line)
{
    // Only the lines painted lately are remembered: a table for every line cost a big
    // document megabytes, written again on the first paint after every key.
    const int count = FEditor->PaintLineCount();
    // Testing one map bounds both: a line entered in FDrawIndents is also entered in FLineIndents,
    // and the search for neighbours adds further lines there.
    if (count != FLineCount || FLineIndents.size() > kRememberedLines) {
        FLineIndents.clear();
        FDrawIndents.clear();
        FLineCount = count;
    }
    if (line < 0 || line >= count)
        return 0;
    const auto known = FDrawIndents.find(line);
    if (known != FDrawIndents.end())
        return known->second;
    // The reference stays good through the lineIndent calls below because those insert only into
    // FLineIndents. Code added here must not insert into or clear FDrawIndents while d is in use.
    std::int16_t &d = FDrawIndents[line];
    const int own = lineIndent(line);
    if (own != -2) {
        d = std::int16_t(own);
        return d;
    }
    // The remembered -2 does not say how many spaces a blank line holds, so the text is read
    // again.
    const QString s = FEditor->PaintLineText(line);
    int blanks = 0;
    while (blanks < s.size() && s[blanks] == u' ')
        ++blanks;
    int above = 0;
    for (int i = line - 1; i >= 0; --i)
        if (const int v = lineIndent(i); v != -2) {
            above = v;
            break;
        }
    int below = 0;
    // The first and last lines skip the downward search, so a blank first line keeps just its own
    // spaces.
    if (line > 0 && line < count - 1)
        for (int i = line + 1; i < count; ++i)
            if (const int v = lineIndent(i); v != -2) {
                below = v;
                break;
            }
    d = std::int16_t(std::min(32767, std::max({blanks, above, below})));
    return d;
}

// Draws a dotted line at each multiple of the block indent that lies below the line's guide
// indent. Columns start at 1, so column 0 gets no guide. With indent 8 and step 4 only column 4 is
// drawn, since column 8 is where the text begins.
void TIndentPainter::PaintLine(int startChar, int lineHeight, int charWidth, QPainter &canvas,
                               int lineNum, const QRect &r)
{
    const int indent = GuideIndent(lineNum);
    // A block indent below 1 would put a guide nowhere (or divide by zero): every column
    // then counts as an indent step.
    const int step = std::max(1, FEditor->PaintBlockIndent());
    const int cw = std::max(1, charWidth);
    int col = std::max(1, startChar);
    if (col % step != 0)
        col += step - col % step;
    const int top = r.y() + ((qint64(lineHeight) * lineNum) % 2 == 0 ? 1 : 0);
    const int bottom = r.y() + lineHeight - 1;
    const int right = r.x() + r.width();
    canvas.save();
    canvas.setPen(FPen);
    for (; col < indent; col += step) {
        const int x = r.x() + cw * (col - startChar);
        if (x >= right)
            break;
        canvas.drawLine(x, top, x, bottom);
    }
    canvas.restore();
}

// ---------------------------------------------------------------------------
// Base painter

TCustomEasyPainter::TCustomEasyPainter(TEasyPaintHost *edit) : FEdit(edit) {}

TCustomEasyPainter::~TCustomEasyPainter() = default;

// The base painter has no widths to offer, so code working with it must accept null; TEasyPainter
// supplies a filled buffer.
const int *TCustomEasyPainter::GetWidthBuffer(int)
{
    return nullptr;
}

void TCustomEasyPainter::FreeWidthBuffer()
{
    FBuffer.clear();
}

std::unique_ptr<TCustomPainterRecord> TCustomEasyPainter::CreatePainterRecord() const
{
    return std::make_unique<TCustomPainterRecord>();
}

// The old widths are freed before new ones are requested, since a buffer that is long enough may
// otherwise be handed out again.
void TCustomEasyPainter::FontChanged()
{
    FreeWidthBuffer();
    GetWidthBuffer(512);
}

// clNone stands for the editor's background, except in the minimap, where it leaves the pixels as
// they are. Without a canvas nothing is filled, even in minimap mode, where fillArea itself would
// write to the picture.
void TCustomEasyPainter::DoFillRect(const QRect &r, TColor bkColor)
{
    if (r.isEmpty() || !FDrawCanvas)
        return;
    if (bkColor == platform::clNone) {
        if (FMinimapMode)
            return;
        fillArea(r, qc(FEdit->PaintBackgroundColor()));
        return;
    }
    fillArea(r, qc(bkColor));
}

// Fills r in up to three parts: bkColor, then color between left and right, then bkColor again.
// The edges are clamped into r and right is never less than left: for a rectangle from 10 to 110,
// left 50 and right 30 become 50 and 50, so the middle part is empty.
void TCustomEasyPainter::DoFillSelRect(const QRect &r, int left, int right, TColor color,
                                       TColor bkColor)
{
    const int rl = r.x(), rr = r.x() + r.width();
    left = std::clamp(left, rl, rr);
    right = std::clamp(right, left, rr);
    // Without a colour of its own the selected part takes the host's selection background, which
    // depends on focus.
    if (color == platform::clNone) {
        TColor fg;
        FEdit->PaintColors().SelectionColors(FEdit->PaintFocused(), fg, color);
    }
    auto part = [&](int l, int rt, TColor c) {
        if (rt <= l)
            return;
        // With a background picture clNone means leave it visible; DoFillRect would paint the
        // editor's background over it.
        if (c == platform::clNone && FPaintBackground)
            return;
        DoFillRect(QRect(l, r.y(), rt - l, r.height()), c);
    };
    part(rl, left, bkColor);
    part(left, right, color);
    part(right, rr, bkColor);
}

// ---------------------------------------------------------------------------
// Painter

TEasyPainter::TEasyPainter(TEasyPaintHost *edit) : TCustomEasyPainter(edit), FIndentPainter(edit)
{
    GetWidthBuffer(512);
}

// Pins the cell size: from here on measure returns at once and FontChanged leaves these values
// alone. The lower limit of 1 keeps the divisions by cell width and height valid. The width buffer
// is rebuilt because its entries repeat the character width.
void TEasyPainter::SetFixedMetrics(int lineHeight, int charWidth, int baseLine)
{
    FFixedMetrics = true;
    FLineHeight = std::max(1, lineHeight);
    FCharWidth = std::max(1, charWidth);
    FBaseLine = std::max(1, baseLine);
    FCharWidthDelta = 0;
    FreeWidthBuffer();
    GetWidthBuffer(512);
}

// Defined in this file because destroying the owned palettes needs the complete MinimapPalette
// type, which exists only here.
TEasyPainter::~TEasyPainter() = default;

// Drops what was derived from the old font. A new cache that depends on the font has to be reset
// here too, or it will go on serving the old look.
void TEasyPainter::FontChanged()
{
    FMinimapPalettes.clear();
    // Points at a palette that was just destroyed. If it stayed set, minimapPalette would return
    // it for the next request with the same key.
    FLastPalette = nullptr;
    for (Decoration &d : FDecorations)
        d = Decoration();
    // renderMinimapGlyph sets a font up again when its pixel size is not 3, so a default font
    // marks the slot as not built.
    for (QFont &f : FMinimapFonts)
        f = QFont();
    if (!FFixedMetrics) {
        // Zero line height is the sign for measure to run again on the next request.
        FLineHeight = FCharWidth = FBaseLine = FCharWidthDelta = 0;
    }
    for (bool &ready : FFontsReady)
        ready = false;
    // Comes last because the width buffer it rebuilds reads FLineHeight and FCharWidth, which must
    // not hold the old font's values.
    TCustomEasyPainter::FontChanged();
}

// Runs once per font: a line height above zero means the values are valid. The row height covers
// the tallest style in use, while character width and baseline come from the plain font alone.
void TEasyPainter::measure()
{
    if (FFixedMetrics || FLineHeight > 0)
        return;
    const QFont &font = FEdit->PaintFont();
    // fi is read again after further GetFontMetrics calls below, so that function has to keep
    // earlier results in place.
    const TEasyFontInfo *fi = GetFontMetrics(font);
    int height = fi->FontHeight;
    if (FEdit->PaintHasParser() && FSyntaxPaint) {
        // A bold or italic style may be taller than the plain font.
        for (int i = 0; i < FEdit->PaintStyleCount(); ++i) {
            TEasyStyleAttr a;
            if (!FEdit->PaintStyleAttributes(i, a))
                continue;
            // A style with the plain font's flags has the height already taken above.
            if (a.Bold == font.bold() && a.Italic == font.italic() &&
                a.Underline == font.underline() && a.StrikeOut == font.strikeOut())
                continue;
            QFont f(font);
            f.setBold(a.Bold);
            f.setItalic(a.Italic);
            f.setUnderline(a.Underline);
            f.setStrikeOut(a.StrikeOut);
            height = std::max(height, GetFontMetrics(f)->FontHeight);
        }
    }
    // One extra pixel separates the rows: heights of 15 for plain and 16 for italic text give a
    // row of 17.
    FLineHeight = std::max(1, height + 1);
    FCharWidth = std::max(1, fi->AveCharWidth);
    FBaseLine = std::max(1, fi->Ascent);
    QFont bold(font);
    bold.setBold(true);
    // Negative when bold is wider: plain 8 and bold 9 give -1.
    FCharWidthDelta = fi->AveCharWidth - GetFontMetrics(bold)->AveCharWidth;
}

// A minimap row is always two pixels high and its characters one pixel wide, matching what
// minimapOut writes, so that mode needs no font measurement.
int TEasyPainter::GetDefaultLineHeight()
{
    if (FMinimapMode)
        return 2;
    measure();
    return FLineHeight;
}

int TEasyPainter::GetDefaultCharWidth()
{
    if (FMinimapMode)
        return 1;
    measure();
    return FCharWidth;
}

int TEasyPainter::GetCharWidthDelta()
{
    measure();
    return FCharWidthDelta;
}

int TEasyPainter::GetBaseLine()
{
    measure();
    return FBaseLine;
}

// MaxInt means no limit and is passed through, because multiplying it by the cell width would
// overflow.
int TEasyPainter::GetOffsetFromChar(int x)
{
    if (x == MaxInt)
        return MaxInt;
    return x * GetDefaultCharWidth();
}

QSize TEasyPainter::GetCaretSize()
{
    // The caret is a full cell wide only when overwrite mode and its option are both on; otherwise
    // it is a two-pixel bar.
    const bool wide =
        FEdit->PaintOverwrite() && FEdit->PaintOptions().has(TEasyEditorOption::eoOverwriteCaret);
    return QSize(wide ? GetDefaultCharWidth() : 2, GetDefaultLineHeight());
}

// Returns at least count equal widths. It does not measure: while the metrics are unknown the
// entries are 1, and a later call sees that the first entry differs from the real width and
// refills the buffer. Since the entries are equal, checking the first is enough. The pointer may
// go stale with the next call, which can reallocate.
const int *TEasyPainter::GetWidthBuffer(int count)
{
    const int cw = (FFixedMetrics || FLineHeight > 0) ? std::max(1, FCharWidth) : 0;
    if (int(FBuffer.size()) < count || (!FBuffer.empty() && cw > 0 && FBuffer[0] != cw))
        FBuffer.assign(size_t(std::max(count, int(FBuffer.size()))), cw > 0 ? cw : 1);
    return FBuffer.data();
}

std::unique_ptr<TCustomPainterRecord> TEasyPainter::CreatePainterRecord() const
{
    return std::make_unique<TSimplePainterRecord>();
}

// Counts whole cells only: 805 pixels at 8 per character give 100 columns. An empty dimension
// gives -1, so callers can tell it from a window smaller than one cell, which gives 0.
QSize TEasyPainter::ScrollPageSize(const QRect &rect, int)
{
    const int cols = rect.width() > 0 ? rect.width() / GetDefaultCharWidth() : -1;
    const int rows = rect.height() > 0 ? rect.height() / GetDefaultLineHeight() : -1;
    return QSize(cols, rows);
}

void TEasyPainter::InitWordWrap(int width)
{
    FWidth = width;
    // At least one column, even when the width is smaller than a cell.
    FWrapLen = std::max(1, width / GetDefaultCharWidth());
}

int TEasyPainter::LinesOnPage(QPoint startPos, const QRect &rect, int &endChar)
{
    endChar = MaxInt;
    const int rows = std::max(0, rect.height() / GetDefaultLineHeight());
    const int startRow = FEdit->PaintRealToVisibleLine(startPos.y());
    const int lastRow = FEdit->PaintRealToVisibleLine(std::max(0, FEdit->PaintLineCount() - 1));
    if (startRow + rows > lastRow + 1)
        return std::max(0, FEdit->PaintLineCount() - startPos.y());
    return FEdit->PaintVisibleToRealLine(startRow + rows) - startPos.y();
}

// Turns the requested pixel area into a first line and a column range. PageRect, PaintRect,
// PageStartLine and PageStartChar must be filled in beforehand; PaintRect is changed.
void TEasyPainter::InitPainterRecord(TCustomPainterRecord &record)
{
    const int cw = GetDefaultCharWidth(), lh = GetDefaultLineHeight();
    auto *simple = dynamic_cast<TSimplePainterRecord *>(&record);
    const int col0 = record.PageRect.x();
    int beg = 0, end = MaxInt;
    // When hidden lines are allowed and collapse buttons are painted, the column range stays open
    // from 0 to MaxInt instead of being cut to the paint area.
    if (!(FEdit->PaintAllowHiddenLines() &&
          FEdit->PaintCollapseOptions().has(TEasyCollapseOption::coPaintCollapsedButtons))) {
        const int left = record.PaintRect.x() - col0;
        const int right = record.PaintRect.x() + record.PaintRect.width() - col0;
        beg = std::max(0, left / cw);
        // EndChar is exclusive. A right edge at 100 with cells of 8 gives 100 / 8 + 1 = 13, so the
        // partly covered column 12 is still drawn.
        end = std::max(0, right / cw) + 1;
    }
    if (simple) {
        simple->BegChar = beg;
        simple->EndChar = end;
    }
    // Snap the paint rectangle to the character grid.
    const int rowOffset = std::max(0, record.PaintRect.y() - record.PageRect.y()) / lh;
    const int snappedLeft = beg == 0 ? record.PaintRect.x() : col0 + beg * cw;
    const int snappedTop = record.PageRect.y() + rowOffset * lh;
    // Only the left and top edges move to the grid. Right and bottom are passed back unchanged, so
    // the size adapts and the far edges stay where they were requested.
    record.PaintRect.setCoords(snappedLeft, snappedTop, record.PaintRect.right(),
                               record.PaintRect.bottom());
    // Raised only while the row is mapped back to a line. An early return added between this and
    // the decrement would leave the counter raised.
    ++FBeyondEof;
    const int pageRow = FEdit->PaintRealToVisibleLine(record.PageStartLine);
    record.StartLine = FEdit->PaintVisibleToRealLine(pageRow + rowOffset);
    --FBeyondEof;
    record.StartChar = record.PageStartChar;
    if (record.StartChar != 0)
        record.StartChar += 1;
}

// The row is counted from startAt, but x is counted from column 0 and startAt.x is not subtracted.
// MaxInt passes through in either coordinate. With hidden lines both ends are converted to visible
// rows before subtracting, so folded lines take no height.
QPoint TEasyPainter::TextToPixelPoint(QPoint point, QPoint startAt, bool, bool)
{
    const int x = point.x() == MaxInt ? MaxInt : point.x() * GetDefaultCharWidth();
    if (point.y() == MaxInt)
        return QPoint(x, MaxInt);
    int row = point.y(), startRow = startAt.y();
    if (FEdit->PaintAllowHiddenLines()) {
        row = FEdit->PaintRealToVisibleLine(row);
        startRow = FEdit->PaintRealToVisibleLine(startRow);
    }
    return QPoint(x, (row - startRow) * GetDefaultLineHeight());
}

// maxLine is a limit in pixels, not a line number. The reverse of TextToPixelPoint: the row is
// added in visible rows and mapped back to a real line when lines can be hidden.
QPoint TEasyPainter::PixelToTextPoint(QPoint point, QPoint startAt, int maxLine, bool,
                                      bool checkLineEnd, bool endOfLine, bool exact)
{
    const int lh = GetDefaultLineHeight();
    const int y = std::min(point.y(), maxLine);
    int rows = y / lh;
    // A row that maxLine cuts off is not hit. With a height of 20, maxLine 50 and y 45, row 2
    // would end at 60, so row 1 is used. Row 0 is kept even if it does not fit.
    if (rows > 0 && (rows + 1) * lh > maxLine)
        --rows;
    int row = startAt.y();
    if (FEdit->PaintAllowHiddenLines())
        row = FEdit->PaintRealToVisibleLine(row);
    row += rows;
    int line = FEdit->PaintAllowHiddenLines() ? FEdit->PaintVisibleToRealLine(row) : row;
    const int col = PixelToTextChar(line, point.x(), checkLineEnd, endOfLine, exact);
    return QPoint(col, line);
}

int TEasyPainter::PixelToTextChar(int &, int x, bool, bool, bool exact)
{
    if (x == MaxInt)
        return MaxInt;
    const int cw = GetDefaultCharWidth();
    int col = x / cw;
    // Without exact the position goes to the nearer cell border, as suits a caret: with cells of
    // 8, x 20 gives column 2 and x 21 gives 3. With exact, x 21 stays in column 2.
    if (!exact && x % cw > cw / 2)
        ++col;
    return col;
}

// Resolves a style number to colours and font flags. Without a parser, or with syntax painting
// off, only the link styles are special and the rest take the editor's own font and colours.
void TEasyPainter::GetStyleAttributes(int style, TEasyStyleAttr &attr)
{
    attr = TEasyStyleAttr();
    const TEasyEditorColors &colors = FEdit->PaintColors();
    const QFont &font = FEdit->PaintFont();
    const bool withStyles = FEdit->PaintHasParser() && FSyntaxPaint;
    if (!withStyles) {
        attr.BkColor = FEdit->PaintBackgroundColor();
        if ((style == UrlStyleWithoutParser && FNeedUrls) || style == UrlStyleWithParser) {
            attr.FontColor = colors.HyperStringColor();
            attr.Underline = true;
        } else {
            attr.FontColor = FEdit->PaintFontColor();
            attr.Bold = font.bold();
            attr.Italic = font.italic();
            attr.Underline = font.underline();
            attr.StrikeOut = font.strikeOut();
        }
        return;
    }
    if (!FEdit->PaintStyleAttributes(style, attr)) {
        // Starts again from the defaults, so nothing a failed lookup wrote into attr is kept.
        attr = TEasyStyleAttr();
        if (style == UrlStyleWithParser && FNeedUrls) {
            attr.FontColor = colors.HyperStringColor();
            attr.Underline = true;
        }
    }
    // Maps the plain editor colour and clNone to the one background value that doTextOut compares
    // with when it decides whether a fill can be skipped.
    if (attr.BkColor == FEdit->PaintColor() || attr.BkColor == platform::clNone)
        attr.BkColor = FEdit->PaintBackgroundColor();
}

struct TEasyPainter::Chunk {
    int start = 0;
    int len = 0;
};

// Chooses the line's override colours. A valid line style takes precedence over the read-only
// colour, even if that style ignores colours, and it sets a text colour only with the invert
// option. Returns the height used.
int TEasyPainter::PaintLine(int aChar, int aLine, const QString &s, const QString &fmtS,
                            const QRect &rect, bool)
{
    TColor lsColor = platform::clNone, lsBk = platform::clNone;
    const TEasyEditorOptions opts = FEdit->PaintOptions();
    const int styleIdx = FEdit->PaintLineStyle(aLine);
    const TEasyLineStyles &styles = FEdit->PaintLineStyles();
    if (styleIdx >= 0 && styleIdx < styles.Count()) {
        const TEasyLineStyle *st = styles.Items(styleIdx);
        if (!st->IgnoreColors()) {
            lsBk = st->BackColor();
            lsColor = opts.has(TEasyEditorOption::eoInvertLineStyle) ? st->Color() : platform::clNone;
        }
    } else if (FEdit->PaintLineReadOnly(aLine) && opts.has(TEasyEditorOption::eoUseReadOnlyColor)) {
        lsBk = FEdit->PaintColors().ReadOnlyColor();
    }
    // These two flags are read further down, in paintRowText and GetStyleAttributes, so they must
    // be set before paintRow is called.
    FNeedSpell = FEdit->PaintLiveSpell();
    FNeedUrls = FEdit->PaintHighlightUrls();
    (void)aChar;
    return paintRow(0, MaxInt, s, fmtS, lsColor, lsBk, aLine, true, true, rect);
}

// Paints columns startChar up to endChar of a line as one row and returns its height, or 0 when
// the row lies below the line area or there is no canvas. The order matters because later steps
// draw over earlier ones: highlight or clearing, text, row end, then guides, dividers and
// bookmarks.
int TEasyPainter::paintRow(int startChar, int endChar, const QString &s, const QString &fmtS,
                           TColor lsColor, TColor lsBkColor, int line, bool firstRow, bool lastRow,
                           const QRect &rect)
{
    QPainter *p = FDrawCanvas;
    const int lh = GetDefaultLineHeight();
    const int cw = GetDefaultCharWidth();
    const int linesBottom =
        FCurPainterRecord ? FCurPainterRecord->LinesRect.y() + FCurPainterRecord->LinesRect.height()
                          : MaxInt;
    if (rect.y() >= linesBottom || !p)
        return 0;
    const TEasyEditorOptions opts = FEdit->PaintOptions();
    const TEasyLineDivider &divider = FEdit->PaintLineDivider();
    const int right = rect.x() + rect.width();
    QRect rowRect(rect.x(), rect.y(), rect.width(), lh);
    const int len = std::min<int>(int(s.size()), endChar == MaxInt ? int(s.size()) : endChar);

    int begChar = startChar, lastChar = endChar;
    if (auto *rec = dynamic_cast<TSimplePainterRecord *>(FCurPainterRecord)) {
        begChar = std::max(begChar, rec->BegChar);
        lastChar = std::min(lastChar, rec->EndChar);
    }

    // A broken row of a wrapped line ends at its record's last character, not at the
    // line's end: what lies right of it belongs to the row end.
    int rowEnd = len;
    // Has to be settled before the limit to the canvas below lowers lastChar; otherwise a line cut
    // at the edge of the view would pass for a broken row.
    if (FEdit->PaintWordWrap() && lastChar != MaxInt && lastChar < len)
        rowEnd = lastChar;

    // Selection on this row, and the part of it past the text.
    const bool selShown = !FEdit->PaintHideSelection() || FEdit->PaintFocused();
    int selFrom = 0, selTo = 0;
    const bool hasSel = selShown && FEdit->PaintSelectionOfLine(line, selFrom, selTo);
    bool selBeyond = false;
    int selX1 = 0, selX2 = 0;
    // On a broken row, a selection that starts after the row's last character belongs to a later
    // row, so this row's end stays unselected. At the real end of the line a selection may start
    // past the text.
    if (hasSel && opts.has(TEasyEditorOption::eoSelectBeyondEol) && selTo > rowEnd &&
        (rowEnd == len || selFrom <= rowEnd)) {
        selBeyond = true;
        selX1 = rect.x() + std::max(selFrom, rowEnd) * cw;
        // MaxInt is tested before the multiplication, which would overflow; such a selection runs
        // to the right edge.
        selX2 = selTo == MaxInt || rowEnd < len ? right : rect.x() + selTo * cw;
    }

    const bool currentLine =
        divider.Options().has(TEasyLineDividerOption::ldHighlightCurrentLine) &&
        FEdit->PaintCaret().y() == line;
    // Set when the highlight is already on the canvas. The row is then not cleared, and the row
    // end leaves the background unfilled.
    bool transparent = false;
    if (currentLine && !divider.Brush().isClear()) {
        if (FMinimapMode) {
            // Every minimap pixel is written with its run's background: the highlight
            // becomes the row's back colour instead of lying under transparent text.
            if (lsBkColor == platform::clNone)
                lsBkColor = platform::fromQColor(divider.Brush().toQBrush().color());
        } else {
            p->fillRect(rowRect, divider.Brush().toQBrush());
            transparent = true;
        }
    }

    // Only the columns that can reach the canvas are drawn: a very long line is cut to
    // the part in view, with a few columns either side for glyphs that overhang. A
    // minimap row is written into the minimap's picture, whose columns those are; the
    // window's painter may be clipped to the strip the picture is shown in, elsewhere.
    if (cw > 0 && (FMinimapMode ? FMinimapDrawBitmap != nullptr : p->device() != nullptr)) {
        const QRect canvas =
            FMinimapMode     ? FMinimapDrawBitmap->rect()
            : p->hasClipping() ? p->clipBoundingRect().toAlignedRect()
                               : p->transform().inverted().mapRect(
                                     QRect(0, 0, p->device()->width(), p->device()->height()));
        if (!canvas.isEmpty()) {
            constexpr int Overhang = 8;
            // Example with cells of 8, a row scrolled to x -8000 and a canvas covering 0 to 799:
            // first is 1000 - 8 = 992 and last is 1099 + 1 + 8 = 1108, so about 116 columns are
            // drawn however long the line is.
            const int first = (canvas.left() - rect.x()) / cw - Overhang;
            const int last = (canvas.right() - rect.x()) / cw + 1 + Overhang;
            if (first > begChar)
                begChar = first;
            // Never below begChar, so a row outside the canvas gives an empty range, not a
            // reversed one.
            if (last < lastChar)
                lastChar = std::max(last, begChar);
        }
    }

    // The text part of the row is cleared in one go, so chunks in the background colour
    // need no fill of their own.
    if (!transparent && !FPaintBackground) {
        const int x1 = rect.x() + begChar * cw;
        const int x2 = rect.x() + std::max(begChar, std::min(lastChar, len)) * cw;
        if (x2 > x1)
            fillArea(QRect(x1, rect.y(), x2 - x1, lh), qc(FEdit->PaintBackgroundColor()));
    }
    QRect textRect = rowRect;
    // The transparent argument is true because whatever belongs behind the text, be it the cleared
    // background, the highlight or a picture, is in place by now.
    paintRowText(textRect, line, s, fmtS, begChar, std::min(lastChar, len), lsColor, lsBkColor,
                 true, hasSel);

    // The rest of the row, right of the text.
    const TColor background = FEdit->PaintBackgroundColor();
    // When the view is scrolled past the end of the text, filling starts at the first column in
    // view rather than far to the left of it.
    const int restLeft = std::max(rect.x() + rowEnd * cw, rect.x() + begChar * cw);
    if (restLeft < right) {
        const QRect rest(restLeft, rect.y(), right - restLeft, lh);
        // Fills the row end. A back colour equal to the editor's background is turned into clNone
        // wherever something already painted has to remain visible.
        auto fill = [&](const QRect &r, int l, int rt, TColor sel, TColor bk) {
            if (FPaintBackground && bk == background)
                bk = platform::clNone; // the picture shows through
            if (transparent && bk == background)
                bk = platform::clNone;
            if (transparent && bk == platform::clNone) {
                // Keep the current-line highlight: only the selected part is filled.
                if (rt > l) {
                    TColor c = sel;
                    if (c == platform::clNone) {
                        TColor fg;
                        FEdit->PaintColors().SelectionColors(FEdit->PaintFocused(), fg, c);
                    }
                    fillArea(QRect(l, r.y(), rt - l, r.height()), qc(c));
                }
                return;
            }
            DoFillSelRect(r, l, rt, sel, bk);
        };
        const bool lsBeyond = opts.has(TEasyEditorOption::eoLineStyleBeyondEol);
        const bool custom = !FMinimapMode && FEdit->PaintHasCustomDraw();
        TEasyDrawStates states{TEasyDrawState::csdAfterText};
        if (selBeyond)
            states += TEasyDrawState::csdSelection;
        // A handler that returns true replaces the fill. The call after painting is made in either
        // case.
        if (custom && FEdit->PaintCustomDraw(*p, rest, states + TEasyDrawState::csdBeforePaint,
                                             line, len, QStringView()))
            ; // the handler filled the row end itself
        else if (selBeyond) {
            if (lsBeyond && lsColor != platform::clNone)
                fill(rest, selX1, selX2, lsColor, lsBkColor);
            else
                fill(rest, selX1, selX2, platform::clNone, background);
        } else {
            const TColor bk = lsBeyond && lsBkColor != platform::clNone ? lsBkColor : background;
            // An empty selection, with left equal to right, makes DoFillSelRect paint the whole
            // rest in bk.
            fill(rest, restLeft, restLeft, bk, bk);
        }
        if (custom)
            FEdit->PaintCustomDraw(*p, rest, states + TEasyDrawState::csdAfterPaint, line, len,
                                   QStringView());
    }

    // Drawn after the fills, which would cover the guides, and only on the first row of a wrapped
    // line.
    if (FEdit->PaintOptions2().has(TEasyEditorOption2::eoDrawIndentLines) && !FMinimapMode &&
        firstRow)
        FIndentPainter.PaintLine(0, lh, cw, *p, line, rect);

    // The minimap's rows are pixels of its own picture: frames, separators and bookmark
    // marks drawn here would land on the text area at the minimap's coordinates.
    if (FMinimapMode)
        return lh;
    const QPen dividerPen = divider.Pen().toQPen();
    if (currentLine && divider.Pen().Style != Qt::NoPen) {
        p->save();
        p->setPen(dividerPen);
        // The top edge goes on the first row and the bottom edge on the last, so a wrapped current
        // line gets one frame around its rows.
        if (firstRow) {
            // A pen wider than one pixel spreads to both sides of its coordinate, so its line is
            // moved down by one.
            const int y = rect.y() + (divider.Pen().Width > 1 ? 1 : 0);
            p->drawLine(rect.x(), y, right - 1, y);
        }
        if (lastRow)
            p->drawLine(rect.x(), rect.y() + lh - 1, right - 1, rect.y() + lh - 1);
        p->restore();
    }
    // ldSeparateLines draws above the first row of a line only, ldSeparateWrapLines above wrapped
    // rows as well.
    const bool separate =
        (firstRow && divider.Options().has(TEasyLineDividerOption::ldSeparateLines)) ||
        divider.Options().has(TEasyLineDividerOption::ldSeparateWrapLines);
    if (separate && divider.Pen().Style != Qt::NoPen) {
        p->save();
        p->setPen(dividerPen);
        const int y = rect.y() + (divider.Pen().Width > 1 ? 1 : 0);
        p->drawLine(rect.x(), y, right - 1, y);
        p->restore();
    }

    if (FEdit->PaintDrawLineBookmarks()) {
        const int q = lh / 4;
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 0, 0));
        for (int col : FEdit->PaintBookmarkColumns(line)) {
            // A bookmark exactly at endChar is still drawn, although endChar is exclusive for the
            // text.
            if (col < startChar || (endChar != MaxInt && col > endChar))
                continue;
            const int x = rect.x() + col * cw;
            const int b = rect.y() + lh;
            // A triangle standing on the row's bottom edge with its tip at the column. For a
            // height of 16 and x 24 the base runs from 20 to 28 and the tip is 4 pixels up.
            const QPoint tri[3] = {QPoint(x - q, b), QPoint(x + q, b), QPoint(x, b - q)};
            p->drawPolygon(tri, 3);
        }
        p->restore();
    }
    return lh;
}

// Works in two levels: runs of characters with equal keys share one attribute lookup, and each run
// is cut into chunks for doTextOut. begChar is inclusive and endChar exclusive, and endChar must
// not exceed the length of s, which is indexed without a check.
void TEasyPainter::paintRowText(QRect &rowRect, int line, const QString &s, const QString &fmtS,
                                int begChar, int endChar, TColor lsColor, TColor lsBkColor,
                                bool transparent, bool selShown)
{
    const int cw = GetDefaultCharWidth();
    if (begChar >= endChar)
        return;
    const TEasyEditorOptions opts = FEdit->PaintOptions();
    const bool useRuns = (FEdit->PaintHasParser() && FSyntaxPaint) || FNeedSpell || FNeedUrls;
    int selFrom = 0, selTo = 0;
    const bool hasSel = selShown && FEdit->PaintSelectionOfLine(line, selFrom, selTo);
    const bool searchOn = opts.has(TEasyEditorOption::eoEnableSearchHighlight);
    const bool marks = !fmtS.isEmpty();
    const bool brackets = opts.has(TEasyEditorOption::eoHighlightBrackets);
    const int rowTop = rowRect.y();
    const int lh = GetDefaultLineHeight();

    // What neighbouring characters must have in common to share a run. The defaulted comparison
    // covers new fields too, so adding one also splits runs on it.
    struct Key {
        int style;
        bool misspelled;
        bool bracket;
        int match;
        bool operator==(const Key &) const = default;
    };
    auto runKey = [&](int col) {
        Key k{-1, false, false, 0};
        // Without styles, spelling or links the key is constant, and only PaintSplitDraw can end a
        // run before the row does.
        if (!useRuns)
            return k;
        std::uint16_t code = FEdit->PaintTokenStyle(line, col);
        // Codes from MisspelledBase up, apart from NoTokenCode, are a style number with the
        // misspelled flag added. 0xFFFE is the misspelled form of no style and cannot be found by
        // subtraction, so it is handled apart.
        if (code >= MisspelledBase && code != NoTokenCode) {
            k.misspelled = true;
            code = code == 0xFFFE ? NoTokenCode : std::uint16_t(code - MisspelledBase);
        }
        // Called once the flag is stripped, so the host is given a plain style code, and before
        // k.style is taken from it.
        FEdit->PaintGetDrawStyle(line, col, code);
        k.style = code == NoTokenCode ? -1 : int(code);
        k.bracket = brackets && FEdit->PaintBracketHighlighted(line, col);
        k.match = FEdit->PaintMatchState(line, col);
        return k;
    };
    auto inSel = [&](int col) { return hasSel && col >= selFrom && col < selTo; };
    auto inSearch = [&](int col) { return searchOn && FEdit->PaintInSearchRect(col, line); };
    // A mark is shown only where the text itself has a space, so it never hides a real character.
    // fmtS may be shorter than s.
    auto onMark = [&](int col) {
        return marks && col < fmtS.size() && s[col] == u' ' && fmtS[col] != u' ';
    };

    int collapsedStart = 0, collapsedLen = 0;
    // A length of zero switches off the framing below.
    if (marks && !FEdit->PaintCollapsedMark(line, collapsedStart, collapsedLen))
        collapsedLen = 0;

    int col = begChar;
    Key key = runKey(col);
    while (col < endChar) {
        // Each character's key is read once: the one that ends a run starts the next.
        int runEnd = col + 1;
        Key next = key;
        while (runEnd < endChar) {
            next = runKey(runEnd);
            // The host can force a break between characters with equal keys, for instance to have
            // them drawn separately.
            if (!(next == key) || FEdit->PaintSplitDraw(line, runEnd))
                break;
            ++runEnd;
        }
        TEasyStyleAttr attr;
        GetStyleAttributes(key.style < 0 ? int(NoTokenCode) : key.style, attr);
        // The host adjusts the attributes before the bracket and match colours are applied, so
        // those win over a custom back colour.
        if (useRuns && FSyntaxPaint && FEdit->PaintHasParser())
            FEdit->PaintCustomStyle(line, col, key.style, s, QStringView(s).mid(col, runEnd - col),
                                    attr);
        const TEasyEditorColors &colors = FEdit->PaintColors();
        if (key.bracket)
            attr.BkColor = colors.BracketMatchColor();
        else if (key.match == 1)
            attr.BkColor = colors.BlockMatchColor();
        else if (key.match == 2)
            attr.BkColor = colors.BlockMatchErrorColor();
        else if (key.match == 3)
            attr.BkColor = colors.SelectedMatchColor();

        // Chunks: the run split where selection, search match or marks change.
        int c = col;
        while (c < runEnd) {
            const bool cs = inSel(c), cx = inSearch(c), cm = onMark(c);
            int e = c + 1;
            while (e < runEnd && e - c < kChunkLimit && inSel(e) == cs && inSearch(e) == cx &&
                   onMark(e) == cm)
                ++e;
            const QRect r(rowRect.x() + c * cw, rowTop, (e - c) * cw, lh);
            const QStringView text =
                cm ? QStringView(fmtS).mid(c, e - c) : QStringView(s).mid(c, e - c);
            doTextOut(r, text, attr, cs, cx, cm, lsColor, lsBkColor, transparent, line, c);
            if (cm && collapsedLen > 0 && !FMinimapMode) {
                // The hidden-line mark of a collapsed head is framed.
                const int f1 = std::max(c, collapsedStart),
                          f2 = std::min(e, collapsedStart + collapsedLen);
                if (f2 > f1) {
                    FDrawCanvas->save();
                    FDrawCanvas->setPen(qc(colors.FmtMarkColor()));
                    FDrawCanvas->setBrush(Qt::NoBrush);
                    // Drawing an outline covers one pixel more than the rectangle's width and
                    // height, so both are reduced by one to stay inside the cells.
                    FDrawCanvas->drawRect(
                        QRect(rowRect.x() + f1 * cw, rowTop, (f2 - f1) * cw - 1, lh - 1));
                    FDrawCanvas->restore();
                }
            }
            if (key.misspelled && FNeedSpell && !FMinimapMode) {
                QRect w = r;
                // The wave's rectangle ends at most 4 pixels below the baseline, so in a tall row
                // it stays near the letters: baseline 12 in a row of 24 gives a height of 16.
                const int maxBottom = rowTop + GetBaseLine() + 4;
                if (w.y() + w.height() > maxBottom)
                    w.setHeight(std::max(1, maxBottom - w.y()));
                DrawWavyLine(*FDrawCanvas, w, colors.LiveSpellColor());
            }
            c = e;
        }
        col = runEnd;
        key = next;
    }
}

// Settles the final colours by precedence: search match, then selection, then line style, then the
// token's own. It then fills the background if needed and draws the text.
void TEasyPainter::doTextOut(const QRect &r, QStringView text, const TEasyStyleAttr &attr,
                             bool inSel, bool inSearch, bool inFmtMark, TColor lsColor,
                             TColor lsBkColor, bool transparent, int line, int column)
{
    const TEasyEditorOptions opts = FEdit->PaintOptions();
    const TEasyEditorColors &colors = FEdit->PaintColors();
    const TColor background = FEdit->PaintBackgroundColor();
    TColor fc = attr.FontColor != platform::clNone ? attr.FontColor : FEdit->PaintFontColor();
    // The mark colour gives way to a line style's text colour.
    if (inFmtMark && lsColor == platform::clNone)
        fc = colors.FmtMarkColor();
    TColor bg = attr.BkColor;
    if (inSearch) {
        fc = colors.SearchMatchColor();
        bg = colors.SearchMatchBackColor();
    } else if (inSel) {
        TColor selFg, selBg;
        colors.SelectionColors(FEdit->PaintFocused(), selFg, selBg);
        const bool inverted = FEdit->PaintUseInvertedSelection();
        // On a line that has both override colours, selection is shown by swapping them.
        if (lsColor != platform::clNone && lsBkColor != platform::clNone) {
            fc = lsBkColor;
            bg = lsColor;
        } else {
            if (opts.has(TEasyEditorOption::eoColorSelection))
                ; // token colour stays
            else if (inverted && attr.FontColor != platform::clNone)
                fc = InvertColor(attr.FontColor);
            else
                fc = selFg;
            bg = selBg;
        }
        // Applies after either branch above: a token with its own back colour keeps a trace of it
        // inside an inverted selection.
        if (inverted && attr.BkColor != platform::clNone && attr.BkColor != background)
            bg = InvertColor(attr.BkColor);
    } else {
        bg = lsBkColor != platform::clNone ? lsBkColor : attr.BkColor;
        fc = lsColor != platform::clNone ? lsColor : fc;
    }
    if (bg == platform::clNone)
        bg = background;
    if (FMinimapMode) {
        minimapOut(r, text, attr.Bold, attr.Italic, attr.Underline, fc, bg);
        return;
    }
    // The fill is skipped when it would only repeat what lies behind the text, which also keeps
    // the current-line highlight and a background picture visible.
    if (!(transparent && bg == background) && !(FPaintBackground && bg == background))
        FDrawCanvas->fillRect(r, qc(bg));
    const bool custom = FEdit->PaintHasCustomDraw();
    TEasyDrawStates states{TEasyDrawState::csdText};
    if (inSel)
        states += TEasyDrawState::csdSelection;
    if (inSearch)
        states += TEasyDrawState::csdSearchMark;
    // A handler returning true replaces the text only; the chunk's background has been filled by
    // this point.
    if (!custom || !FEdit->PaintCustomDraw(*FDrawCanvas, r, states + TEasyDrawState::csdBeforePaint,
                                           line, column, text))
        drawCells(r, text, attr.Bold, attr.Italic, qc(fc), attr.Underline, attr.StrikeOut);
    if (custom)
        FEdit->PaintCustomDraw(*FDrawCanvas, r, states + TEasyDrawState::csdAfterPaint, line,
                               column, text);
}

// Finds or creates the palette for one look. The palettes are separate heap objects, so the
// returned reference survives later insertions and ends with FontChanged. The last one used is
// kept at hand because neighbouring chunks often share their colours.
TEasyPainter::MinimapPalette &TEasyPainter::minimapPalette(QRgb fg, QRgb bg, int styleBits)
{
    // Packs style bits 0 to 2, background in bits 3 to 26 and text colour in bits 27 to 50. The
    // fields do not overlap, so different looks cannot share a key.
    const quint64 key =
        (quint64(fg & 0xFFFFFFu) << 27) | (quint64(bg & 0xFFFFFFu) << 3) | quint64(styleBits & 7);
    if (FLastPalette && key == FLastPaletteKey)
        return *FLastPalette;
    auto &slot = FMinimapPalettes[key];
    if (!slot)
        slot = std::make_unique<MinimapPalette>();
    FLastPaletteKey = key;
    FLastPalette = slot.get();
    return *slot;
}

QPair<QRgb, QRgb> TEasyPainter::renderMinimapGlyph(QChar ch, QRgb fg, QRgb bg, int styleBits)
{
    if (ch == u' ' || ch == u'\t')
        return {bg, bg};
    // A three-pixel glyph rendered into a 1 x 2 sprite gives the character's two pixels:
    // dense enough to show the shape of the code.
    QFont &f = FMinimapFonts[styleBits & 7];
    // The size doubles as the built flag: a slot whose font is not 3 pixels high has not been set
    // up since the last font change.
    if (f.pixelSize() != 3) {
        f = QFont(FEdit->PaintFont().family().left(31));
        f.setPixelSize(3);
        f.setWeight(styleBits & 1 ? QFont::Black : QFont::Bold);
        f.setItalic(styleBits & 2);
        f.setUnderline(styleBits & 4);
    }
    if (FMinimapFontSprite.isNull())
        FMinimapFontSprite = QImage(1, 2, QImage::Format_RGB32);
    // The sprite is reused for each glyph, so the previous one must be painted over first.
    FMinimapFontSprite.fill(bg);
    QPainter sp(&FMinimapFontSprite);
    sp.setFont(f);
    sp.setPen(QColor::fromRgb(fg));
    // The baseline is at y 2, the lower edge of the sprite, so what remains of the glyph is the
    // two pixel rows just above the baseline.
    sp.drawText(QPointF(0, -1 + 3), QString(ch));
    sp.end();
    return {FMinimapFontSprite.pixel(0, 0) | 0xFF000000u,
            FMinimapFontSprite.pixel(0, 1) | 0xFF000000u};
}

// Writes one pixel column per character straight into two neighbouring scan lines. The picture
// must have 32 bits per pixel, since its rows are treated as QRgb arrays. A row whose second line
// would fall outside the picture is skipped.
void TEasyPainter::minimapOut(const QRect &r, QStringView text, bool bold, bool italic,
                              bool underline, TColor fc, TColor bg)
{
    QImage *img = FMinimapDrawBitmap;
    if (!img || r.y() < 0 || r.y() >= img->height() - 1)
        return;
    const QRgb bgPixel = qc(bg).rgb() | 0xFF000000u;
    const QRgb fgPixel = qc(fc).rgb() | 0xFF000000u;
    const int styleBits = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
    MinimapPalette &pal = minimapPalette(fgPixel, bgPixel, styleBits);
    QRgb *row0 = reinterpret_cast<QRgb *>(img->scanLine(r.y()));
    QRgb *row1 = reinterpret_cast<QRgb *>(img->scanLine(r.y() + 1));
    // With r.x at -5 the first five characters lie left of the picture and are skipped, so x is
    // never negative.
    const int first = std::max(0, -r.x());
    const int last = std::min<int>(int(text.size()), img->width() - 1 - r.x());
    for (int i = first; i < last; ++i) {
        const int x = r.x() + i;
        const char16_t ch = text[i].unicode();
        if (ch < 128) {
            if (!pal.ready[ch]) {
                const QPair<QRgb, QRgb> px =
                    renderMinimapGlyph(QChar(ch), fgPixel, bgPixel, styleBits);
                pal.ascii[ch][0] = px.first;
                pal.ascii[ch][1] = px.second;
                pal.ready[ch] = true;
            }
            row0[x] = pal.ascii[ch][0];
            row1[x] = pal.ascii[ch][1];
            continue;
        }
        auto it = pal.other.find(ch);
        if (it == pal.other.end())
            it = pal.other.insert(ch, renderMinimapGlyph(QChar(ch), fgPixel, bgPixel, styleBits));
        row0[x] = it->first;
        row1[x] = it->second;
    }
}

// Common exit for background fills: the minimap picture when there is one in minimap mode,
// otherwise the canvas.
void TCustomEasyPainter::fillArea(const QRect &r, const QColor &c)
{
    if (r.isEmpty())
        return;
    if (FMinimapMode && FMinimapDrawBitmap) {
        // The minimap picture is written pixel by pixel: a painter per row would cost more
        // than the row itself.
        QImage &img = *FMinimapDrawBitmap;
        // Direct writes have no clipping, so the area is cut to the picture first. If nothing is
        // left, bottom is less than top and the loop does not run.
        const QRect f = r.intersected(img.rect());
        const QRgb px = c.rgb() | 0xFF000000u;
        for (int y = f.top(); y <= f.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(img.scanLine(y)) + f.left(), f.width(), px);
        return;
    }
    if (FDrawCanvas)
        FDrawCanvas->fillRect(r, c);
}

// Lends drawCells another canvas for one call and restores the previous one afterwards. The
// background is not filled, so the caller has to provide it.
void TEasyPainter::DrawPlainText(QPainter &canvas, int x, int top, QStringView text,
                                 const QColor &color)
{
    QPainter *saved = FDrawCanvas;
    FDrawCanvas = &canvas;
    const QFont &f = FEdit->PaintFont();
    drawCells(QRect(x, top, int(text.size()) * GetDefaultCharWidth(), GetDefaultLineHeight()), text,
              f.bold(), f.italic(), color, false, false);
    FDrawCanvas = saved;
}

// Builds the font and its raw counterpart together, at index 1 for bold plus 2 for italic.
// FontChanged clears the ready flags, after which both are built again on the next request.
const QFont &TEasyPainter::styledFont(bool bold, bool italic)
{
    const int i = (bold ? 1 : 0) | (italic ? 2 : 0);
    if (!FFontsReady[i]) {
        FStyledFonts[i] = FEdit->PaintFont();
        FStyledFonts[i].setBold(bold);
        FStyledFonts[i].setItalic(italic);
        FRawFonts[i] = QRawFont::fromFont(FStyledFonts[i]);
        FFontsReady[i] = true;
    }
    return FStyledFonts[i];
}

const TEasyPainter::Decoration &TEasyPainter::decoration(bool bold, bool italic)
{
    const int i = (bold ? 1 : 0) | (italic ? 2 : 0);
    Decoration &d = FDecorations[i];
    // A positive line width marks the entry as filled. It is stored as at least 1, so an entry is
    // computed only once per font.
    if (d.lineWidth <= 0) {
        const QFontMetrics fm(styledFont(bold, italic));
        d.underlinePos = fm.underlinePos();
        d.strikeOutPos = fm.strikeOutPos();
        d.lineWidth = std::max(1, fm.lineWidth());
    }
    return d;
}

const QRawFont &TEasyPainter::rawFont(bool bold, bool italic)
{
    // Called for its side effect: it fills the matching entry of FRawFonts if that is not ready.
    styledFont(bold, italic);
    return FRawFonts[(bold ? 1 : 0) | (italic ? 2 : 0)];
}

// Draws each character at the left edge of its own cell, at r.x plus its index times the cell
// width, so glyphs with odd advances do not push the rest of the line off the grid.
void TEasyPainter::drawCells(const QRect &r, QStringView text, bool bold, bool italic,
                             const QColor &color, bool underline, bool strike)
{
    QPainter *p = FDrawCanvas;
    const int cw = GetDefaultCharWidth();
    const int baseY = r.y() + GetBaseLine();
    const int n = int(text.size());
    bool blank = true;
    for (QChar c : text)
        if (c != u' ') {
            blank = false;
            break;
        }
    p->setPen(color);
    // Underline and strike-out are drawn across the chunk's cells: a glyph run would place
    // them by its own origin and glyph advances, not by the cells the characters sit in.
    if (underline || strike) {
        const Decoration &d = decoration(bold, italic);
        if (underline)
            p->fillRect(QRect(r.x(), baseY + d.underlinePos, r.width(), d.lineWidth), color);
        if (strike)
            p->fillRect(QRect(r.x(), baseY - d.strikeOutPos, r.width(), d.lineWidth), color);
    }
    // Tested after the decorations so that underlined or struck-out spaces still show their line.
    if (blank)
        return;
    const QRawFont &raw = rawFont(bold, italic);
    FGlyphs.resize(size_t(n));
    int nGlyphs = n;
    // Glyph i may be used for character i only if there is one glyph per UTF-16 unit. When the
    // counts differ, as with surrogate pairs, the whole chunk is drawn character by character
    // below.
    const bool ok = raw.isValid() &&
                    raw.glyphIndexesForChars(text.data(), n, FGlyphs.data(), &nGlyphs) &&
                    nGlyphs == n;
    FPresent.clear();
    FPositions.clear();
    QVector<int> missing;
    for (int i = 0; i < n; ++i) {
        if (!ok || FGlyphs[size_t(i)] == 0) {
            // Glyph 0 means the font has no such character. A low surrogate is passed over because
            // it is drawn together with the high one before it.
            if (text[i] != u' ' && !text[i].isLowSurrogate())
                missing.append(i);
            continue;
        }
        if (text[i] == u' ')
            continue;
        FPresent.push_back(FGlyphs[size_t(i)]);
        FPositions.push_back(QPointF(r.x() + i * cw, baseY));
    }
    if (!FPresent.empty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        // setRawData keeps pointers instead of copying, so both vectors must stay unchanged until
        // drawGlyphRun returns.
        run.setRawData(FPresent.data(), FPositions.data(), int(FPresent.size()));
        p->drawGlyphRun(QPointF(0, 0), run);
    }
    if (missing.isEmpty())
        return;
    // Characters the font lacks come from a fallback font; one wider than its cell is
    // drawn smaller and lower instead of overflowing into the next cells.
    const QFont &font = styledFont(bold, italic);
    const int lh = GetDefaultLineHeight();
    QFont small(font);
    // pointSize is -1 for a font sized in pixels, in which case the pixel size is scaled instead.
    // A 12-point font becomes 7 points.
    if (font.pointSize() > 0)
        small.setPointSize(std::max(1, font.pointSize() * 5 / 8));
    else
        small.setPixelSize(std::max(1, font.pixelSize() * 5 / 8));
    const QFontMetrics fm(font);
    for (int i : missing) {
        const QString ch =
            text[i].isHighSurrogate() && i + 1 < n ? text.mid(i, 2).toString() : QString(text[i]);
        // Wide means more than four thirds of a cell: with cells of 9, an advance of 12 keeps the
        // normal size and 13 gets the small font, placed a quarter of the row height lower.
        const bool wide = fm.horizontalAdvance(ch) * 3 > cw * 4;
        p->setFont(wide ? small : font);
        p->drawText(QPointF(r.x() + i * cw, baseY + (wide ? lh / 4 : 0)), ch);
    }
}

} // namespace editor
