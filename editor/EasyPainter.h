#pragma once
// The text painter: turns the rows of one editor into pixels and pixels back into text
// points. All characters of a row are drawn in cells of one width, so the mapping is
// plain arithmetic; glyphs are placed by an advance array, never measured per paint.
//
// The painter reads the editor through TEasyPaintHost, which the editor implements; it
// keeps no document state of its own besides the indent-guide cache.

#include "editor/EasyControls.h"
#include "editor/EasyEditorSettings.h"
#include "editor/EasyEditorTypes.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace editor {

constexpr int MaxInt = INT_MAX;

// Token codes from 0x7FFF up mark a misspelled word of token (code - 0x7FFF).
constexpr std::uint16_t NoTokenCode = 0xFFFF;
constexpr std::uint16_t MisspelledBase = 0x7FFF;
constexpr int UrlStyleWithParser = 32759;
constexpr int UrlStyleWithoutParser = 8;

struct TEasyStyleAttr {
    TColor FontColor = platform::clNone;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    TColor BkColor = platform::clNone;
};

// What the painter reads of its editor.
class TEasyPaintHost {
public:
    virtual ~TEasyPaintHost() = default;
    // View
    virtual const QFont &PaintFont() const = 0;
    virtual TColor PaintFontColor() const = 0;
    virtual TColor PaintColor() const = 0;           // the editor's Color
    virtual TColor PaintBackgroundColor() const = 0; // Color, or read-only/disabled colour
    virtual TEasyEditorOptions PaintOptions() const = 0;
    virtual TEasyEditorOptions2 PaintOptions2() const = 0;
    virtual TEasyCollapseOptions PaintCollapseOptions() const { return {}; }
    virtual const TEasyEditorColors &PaintColors() const = 0;
    virtual const TEasyLineDivider &PaintLineDivider() const = 0;
    virtual const TEasyLineStyles &PaintLineStyles() const = 0;
    virtual bool PaintFocused() const = 0;
    virtual bool PaintHideSelection() const { return false; }
    virtual bool PaintOverwrite() const { return false; }
    virtual bool PaintWordWrap() const { return false; }
    virtual int PaintBlockIndent() const { return 2; }
    virtual bool PaintDrawLineBookmarks() const { return false; }
    virtual bool PaintUseInvertedSelection() const { return false; }
    // Document
    virtual int PaintLineCount() const = 0;
    virtual QString PaintLineText(int line) const = 0; // as shown: tabs expanded
    // Token style of the character at a shown column (tabs already resolved); 0xFFFF none.
    virtual std::uint16_t PaintTokenStyle(int line, int column) const = 0;
    virtual int PaintLineStyle(int line) const { return (void)line, -1; }
    virtual bool PaintLineReadOnly(int line) const { return (void)line, false; }
    virtual QPoint PaintCaret() const = 0;
    virtual QVector<int> PaintBookmarkColumns(int line) const
    {
        (void)line;
        return {};
    }
    virtual bool PaintLiveSpell() const { return false; }
    virtual bool PaintHighlightUrls() const { return false; }
    virtual bool PaintAllowHiddenLines() const { return false; }
    // Columns of the hidden-line mark painted after a collapsed block's head; false for a
    // line that is not a collapsed head.
    virtual bool PaintCollapsedMark(int line, int &start, int &length) const
    {
        return (void)line, (void)start, (void)length, false;
    }
    virtual int PaintRealToVisibleLine(int line) const { return line; }
    virtual int PaintVisibleToRealLine(int row) const { return row; }
    // Highlighter
    virtual bool PaintHasParser() const = 0;
    virtual int PaintStyleCount() const { return 0; }
    // False for a style the highlighter does not know.
    virtual bool PaintStyleAttributes(int style, TEasyStyleAttr &attr) const = 0;
    // Selection, in shown columns: the part of the line that is selected, toCol exclusive
    // (MaxInt: to the end of the row). False when nothing of the line is selected.
    virtual bool PaintSelectionOfLine(int line, int &fromCol, int &toCol) const = 0;
    virtual bool PaintInSearchRect(int column, int line) const = 0;
    // Bracket and block-match highlights: 0 none, 1 current block, 2 unmatched, 3 found word.
    virtual bool PaintBracketHighlighted(int line, int column) const
    {
        return (void)line, (void)column, false;
    }
    virtual int PaintMatchState(int line, int column) const { return (void)line, (void)column, 0; }
    // Events
    virtual void PaintGetDrawStyle(int line, int column, std::uint16_t &style) const
    {
        (void)line, (void)column, (void)style;
    }
    virtual bool PaintSplitDraw(int line, int column) const
    {
        return (void)line, (void)column, false;
    }
    // The highlighter's own say over a run's colours and font style, asked last.
    virtual void PaintCustomStyle(int line, int column, int style, const QString &s,
                                  QStringView run, TEasyStyleAttr &attr) const
    {
        (void)line, (void)column, (void)style, (void)s, (void)run, (void)attr;
    }
    // Custom drawing around painted elements; asked only when PaintHasCustomDraw. Returns
    // Handled: on a before-call the element is then not drawn.
    virtual bool PaintHasCustomDraw() const { return false; }
    virtual bool PaintCustomDraw(QPainter &canvas, const QRect &rect, TEasyDrawStates states,
                                 int line, int column, QStringView s)
    {
        (void)canvas, (void)rect, (void)states, (void)line, (void)column, (void)s;
        return false;
    }
};

class TCustomPainterRecord {
public:
    virtual ~TCustomPainterRecord() = default;
    QRect PaintRect;
    QRect LinesRect;
    // x of PageRect is the pixel position of column 0 (left of the text area minus the
    // columns scrolled away).
    QRect PageRect;
    int StartLine = 0, StartChar = 0;
    int PageStartLine = 0, PageStartChar = 0;
    int PageLeft = 0;
    int PageIndex = 0;
};

class TSimplePainterRecord : public TCustomPainterRecord {
public:
    int BegChar = 0;
    int EndChar = MaxInt;
};

class TIndentPainter {
public:
    explicit TIndentPainter(TEasyPaintHost *editor);
    void PaintLine(int startChar, int lineHeight, int charWidth, QPainter &canvas, int lineNum,
                   const QRect &r);
    void EditorSourceChanged();
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    // The guide indent of a line (leading blanks, or for a blank line the deepest of its
    // neighbours); exposed for the view's own queries.
    int GuideIndent(int line);

private:
    int lineIndent(int line);
    static constexpr size_t kRememberedLines = 1 << 16;
    std::unordered_map<int, std::int16_t> FLineIndents; // -2: a blank line
    std::unordered_map<int, std::int16_t> FDrawIndents;
    int FLineCount = -1;
    TEasyPaintHost *FEditor;
    TColor FColor = platform::rgb(0xC0, 0xC0, 0xC0);
    QPen FPen;
};

class TCustomEasyPainter {
public:
    explicit TCustomEasyPainter(TEasyPaintHost *edit);
    virtual ~TCustomEasyPainter();
    TCustomEasyPainter(const TCustomEasyPainter &) = delete;
    TCustomEasyPainter &operator=(const TCustomEasyPainter &) = delete;

    QPainter *DrawCanvas() const { return FDrawCanvas; }
    void SetDrawCanvas(QPainter *p) { FDrawCanvas = p; }
    bool PaintBackground() const { return FPaintBackground; }
    void SetPaintBackground(bool v) { FPaintBackground = v; }
    bool SyntaxPaint() const { return FSyntaxPaint; }
    void SetSyntaxPaint(bool v) { FSyntaxPaint = v; }
    bool MinimapMode() const { return FMinimapMode; }
    void SetMinimapMode(bool v) { FMinimapMode = v; }

    virtual const int *GetWidthBuffer(int count);
    virtual void FreeWidthBuffer();
    virtual void GetStyleAttributes(int style, TEasyStyleAttr &attr) = 0;
    virtual std::unique_ptr<TCustomPainterRecord> CreatePainterRecord() const;
    virtual int LinesOnPage(QPoint startPos, const QRect &rect, int &endChar) = 0;
    virtual QSize ScrollPageSize(const QRect &rect, int currentLine) = 0;
    virtual void InitWordWrap(int width) = 0;
    virtual void InitPainterRecord(TCustomPainterRecord &record) = 0;
    virtual int PaintLine(int aChar, int aLine, const QString &s, const QString &fmtS,
                          const QRect &rect, bool drawEol) = 0;
    virtual int GetTopLineHeight() = 0;
    virtual int GetDefaultLineHeight() = 0;
    virtual int GetLineHeight(int x, int y, bool lineEnd) = 0;
    virtual int GetDefaultCharWidth() = 0;
    virtual int GetCharWidth(int x, int y) = 0;
    virtual int GetCharWidthDelta() = 0;
    virtual int GetBaseLine() = 0;
    virtual int GetOffsetFromChar(int x) = 0;
    virtual QSize GetCaretSize() = 0;
    virtual void FontChanged();
    virtual int GetWrapLenForLine(int line) = 0;
    virtual QPoint TextToPixelPoint(QPoint point, QPoint startAt, bool wrapped, bool endOfLine) = 0;
    virtual QPoint PixelToTextPoint(QPoint point, QPoint startAt, int maxLine, bool wrapped,
                                    bool checkLineEnd, bool endOfLine, bool exact) = 0;
    virtual int PixelToTextChar(int &wrapLine, int x, bool checkLineEnd, bool endOfLine,
                                bool exact) = 0;

    // Fills a rectangle: nothing when empty, a solid colour, or with -1 the background.
    void DoFillRect(const QRect &r, TColor bkColor);
    // Fills left..right of r with color (-1: the selection background) and the rest with
    // bkColor; a part whose colour is -1 is left alone over a background picture.
    void DoFillSelRect(const QRect &r, int left, int right, TColor color, TColor bkColor);

    // The image the next minimap pass writes its pixels into (two pixel rows per text row,
    // one pixel column per character).
    void SetMinimapBitmap(QImage *bitmap) { FMinimapDrawBitmap = bitmap; }

    void BeginBeyondEof() { ++FBeyondEof; }
    void EndBeyondEof() { --FBeyondEof; }
    TCustomPainterRecord *CurPainterRecord() const { return FCurPainterRecord; }
    void SetCurPainterRecord(TCustomPainterRecord *r) { FCurPainterRecord = r; }

protected:
    // Fills on the canvas, or straight into the minimap picture in minimap mode.
    void fillArea(const QRect &r, const QColor &c);

    TEasyPaintHost *FEdit;
    TCustomPainterRecord *FCurPainterRecord = nullptr;
    QPainter *FDrawCanvas = nullptr;
    bool FPaintBackground = false;
    bool FNeedSpell = false;
    bool FNeedUrls = false;
    int FWidth = 0;
    std::vector<int> FBuffer;
    int FBeyondEof = 0;
    bool FSyntaxPaint = true;
    bool FMinimapMode = false;
    QImage *FMinimapDrawBitmap = nullptr;
};

class TEasyPainter : public TCustomEasyPainter {
public:
    explicit TEasyPainter(TEasyPaintHost *edit);
    ~TEasyPainter() override;

    // Pins the metrics instead of measuring the font (tests and print previews).
    void SetFixedMetrics(int lineHeight, int charWidth, int baseLine);

    const int *GetWidthBuffer(int count) override;
    void GetStyleAttributes(int style, TEasyStyleAttr &attr) override;
    std::unique_ptr<TCustomPainterRecord> CreatePainterRecord() const override;
    int LinesOnPage(QPoint startPos, const QRect &rect, int &endChar) override;
    QSize ScrollPageSize(const QRect &rect, int currentLine) override;
    void InitWordWrap(int width) override;
    void InitPainterRecord(TCustomPainterRecord &record) override;
    int PaintLine(int aChar, int aLine, const QString &s, const QString &fmtS, const QRect &rect,
                  bool drawEol) override;
    int GetTopLineHeight() override { return GetDefaultLineHeight(); }
    int GetDefaultLineHeight() override;
    int GetLineHeight(int, int, bool) override { return GetDefaultLineHeight(); }
    int GetDefaultCharWidth() override;
    int GetCharWidth(int, int) override { return GetDefaultCharWidth(); }
    int GetCharWidthDelta() override;
    int GetBaseLine() override;
    int GetOffsetFromChar(int x) override;
    QSize GetCaretSize() override;
    void FontChanged() override;
    int GetWrapLenForLine(int) override { return FWrapLen; }
    QPoint TextToPixelPoint(QPoint point, QPoint startAt, bool wrapped, bool endOfLine) override;
    QPoint PixelToTextPoint(QPoint point, QPoint startAt, int maxLine, bool wrapped,
                            bool checkLineEnd, bool endOfLine, bool exact) override;
    int PixelToTextChar(int &wrapLine, int x, bool checkLineEnd, bool endOfLine,
                        bool exact) override;

    int GetTextWidth(const QString &s) { return int(s.size()) * GetDefaultCharWidth(); }
    // Text in the editor font's cells at (x, top of row), without any background: used for
    // the line numbers, which are drawn for every visible row.
    void DrawPlainText(QPainter &canvas, int x, int top, QStringView text, const QColor &color);
    int GetRowHeight() { return GetDefaultLineHeight(); }
    TIndentPainter &IndentPainter() { return FIndentPainter; }

private:
    struct Chunk;
    void measure();
    int paintRow(int startChar, int endChar, const QString &s, const QString &fmtS, TColor lsColor,
                 TColor lsBkColor, int line, bool firstRow, bool lastRow, const QRect &rect);
    void paintRowText(QRect &rowRect, int line, const QString &s, const QString &fmtS, int begChar,
                      int endChar, TColor lsColor, TColor lsBkColor, bool transparent,
                      bool selShown);
    void doTextOut(const QRect &r, QStringView text, const TEasyStyleAttr &attr, bool inSel,
                   bool inSearch, bool inFmtMark, TColor lsColor, TColor lsBkColor,
                   bool transparent, int line, int column);
    void drawCells(const QRect &r, QStringView text, bool bold, bool italic, const QColor &color,
                   bool underline, bool strike);
    const QFont &styledFont(bool bold, bool italic);
    void minimapOut(const QRect &r, QStringView text, bool bold, bool italic, bool underline,
                    TColor fc, TColor bg);
    struct MinimapPalette;
    MinimapPalette &minimapPalette(QRgb fg, QRgb bg, int styleBits);
    QPair<QRgb, QRgb> renderMinimapGlyph(QChar ch, QRgb fg, QRgb bg, int styleBits);
    const QRawFont &rawFont(bool bold, bool italic);
    struct Decoration {
        int underlinePos = 0, strikeOutPos = 0, lineWidth = 0;
    };
    const Decoration &decoration(bool bold, bool italic);

    int FLineHeight = 0;
    int FCharWidth = 0;
    int FBaseLine = 0;
    int FWrapLen = 0;
    int FCharWidthDelta = 0;
    bool FFixedMetrics = false;
    TIndentPainter FIndentPainter;
    // The editor font in its four styles, made once per font change.
    QFont FStyledFonts[4];
    QRawFont FRawFonts[4];
    bool FFontsReady[4] = {false, false, false, false};
    Decoration FDecorations[4];
    // Scratch buffers reused from row to row.
    std::vector<quint32> FGlyphs;
    std::vector<QPointF> FPositions;
    std::vector<quint32> FPresent;
    // Minimap glyphs: two pixels per (font, colours, character), rendered once; the
    // palettes are dropped with the font.
    std::unordered_map<quint64, std::unique_ptr<MinimapPalette>> FMinimapPalettes;
    quint64 FLastPaletteKey = 0;
    MinimapPalette *FLastPalette = nullptr;
    QFont FMinimapFonts[8];
    QImage FMinimapFontSprite;
};

} // namespace editor
