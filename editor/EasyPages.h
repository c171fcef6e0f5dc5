#pragma once
// Paper pages of the page modes: the page setup (size in millimetres, orientation, indents),
// the page geometry in screen pixels, a lazy layout that flows lines into pages as the view
// needs them, and the header and footer texts with their macros.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace editor {

enum class TEasyPageSize {
    psLetter,
    psLegal,
    psExecutive,
    psA3,
    psA4,
    psA5,
    psEnvelope10,
    psEnvelopeDL,
    psEnvelopeC5,
    psEnvelopeMonarch,
    psOther
};
enum class TEasyPageOrientation { pgPortrait, pgLandscape };

// Width x height in millimetres.
QSize PaperSizeMm(TEasyPageSize size);

class TEasyPage;
class TEasyPages;

class TEasyHeader {
public:
    explicit TEasyHeader(TEasyPage *owner = nullptr);
    const QString &LeftText() const { return FLeftText; }
    void SetLeftText(const QString &v);
    const QString &CenterText() const { return FCenterText; }
    void SetCenterText(const QString &v);
    const QString &RightText() const { return FRightText; }
    void SetRightText(const QString &v);
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &v);
    void Assign(const TEasyHeader &other);

private:
    void changed();
    TEasyPage *FOwner;
    QString FLeftText, FCenterText, FRightText;
    QFont FFont;
};

// Widths the left, centre and right texts may take on a header of width W, given their
// measured widths (0 for an empty text).
struct THeaderWidths {
    int Left, Center, Right;
};
THeaderWidths HeaderTextWidths(int W, int leftWidth, int centerWidth, int rightWidth);

// The header and footer macros ([page], [pages], [date], [time], [username], any case)
// replaced by their values; an unknown name stays as written.
QString ExpandPageMacros(const QString &text, int pageNumber, int pageCount);

// Draws one header or footer line: the left text at the text area's left, the right one at
// its right and the centre one between, each cut in the middle with an ellipsis when it is
// wider than the others leave it. Top is the line's top; the canvas font and pen are used.
void PaintHeaderLine(QPainter &canvas, const QRect &textArea, int top, const QString &left,
                     const QString &center, const QString &right);

// The end of the stretch of text that a number of display rows from a start position
// covers: the last character (INT_MAX when the stretch ends with a whole line) and line,
// and how many rows it really took (fewer at the document's end).
struct TEasyRowsEnd {
    int EndChar = INT_MAX;
    int EndLine = 0;
    int Rows = 0;
};

// What a page needs of the editor that shows it.
class TEasyPagesHost {
public:
    virtual ~TEasyPagesHost() = default;
    virtual bool PagesShown() const = 0;      // page breaks or page layout
    virtual bool PageLayoutShown() const = 0; // page layout
    virtual int PagesLineCount() const = 0;
    virtual int PagesLineHeight() const = 0;
    virtual int PagesTextLeft() const = 0; // gutter and line numbers
    virtual int PagesScrollX() const = 0;  // pixels
    virtual int PagesScrollY() const = 0;  // pixels
    virtual void PagesRepaint() = 0;
    virtual void PagesExtentChanged() = 0;
    virtual QSize PagesDpi() const = 0;
    // Where rows display rows from (startChar, startLine) end. Without wrapped rows or
    // folds a row is a line.
    virtual TEasyRowsEnd PagesRowsEnd(int startChar, int startLine, int rows) const
    {
        (void)startChar;
        const int last = std::max(0, PagesLineCount() - 1);
        const int end = std::min(last, startLine + std::max(1, rows) - 1);
        return {INT_MAX, end, end - startLine + 1};
    }
    // The layout from page index on was dropped (a page's setup or the text changed).
    virtual void PagesPageChanged(int index) { (void)index; }
    // The caret sits at the end of a wrapped row, not at the start of the next one.
    virtual bool PagesCaretAtRowEnd() const { return false; }
};

class TEasyPage {
public:
    explicit TEasyPage(TEasyPages *pages = nullptr);
    ~TEasyPage();

    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int v);
    int PageHeight() const { return FPageHeight; }
    void SetPageHeight(int v);
    TEasyPageSize PageSize() const { return FPageSize; }
    void SetPageSize(TEasyPageSize v);
    TEasyPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyPageOrientation v);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int v);
    int TopIndent() const { return FTopIndent; }
    void SetTopIndent(int v);
    int RightIndent() const { return FRightIndent; }
    void SetRightIndent(int v);
    int BottomIndent() const { return FBottomIndent; }
    void SetBottomIndent(int v);
    int LeftGutterWidth() const { return FLeftGutterWidth; }
    void SetLeftGutterWidth(int v);
    int TopGutterHeight() const { return FTopGutterHeight; }
    void SetTopGutterHeight(int v);
    TEasyHeader &Header() { return *FHeader; }
    TEasyHeader &Footer() { return *FFooter; }
    const TEasyHeader &Header() const { return *FHeader; }
    const TEasyHeader &Footer() const { return *FFooter; }
    void SetHeader(const TEasyHeader &h) { FHeader->Assign(h); }
    void SetFooter(const TEasyHeader &f) { FFooter->Assign(f); }
    bool PaintHeader() const { return FPaintHeader; }
    void SetPaintHeader(bool v);
    bool PaintFooter() const { return FPaintFooter; }
    void SetPaintFooter(bool v);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Assign(const TEasyPage &other);

    // The page in screen pixels (landscape swapped); dpi 0 asks the host or the screen.
    QSize GetRealPageSize(QSize dpi = QSize()) const;
    int Index() const;
    // The text rectangle as shown (scrolled).
    QRect PageRect() const;
    QRect OuterRect() const;
    QRect PaintRect(bool inflate) const;
    QRect TextRect(bool scrolled, bool full) const;
    int LeftOffset() const;
    int TopGap() const;
    void ResetLayout();
    QString ExpandMacros(const QString &text) const;
    // Draws the header (or the footer) between the page edge and its text.
    void PaintHeaderFooter(QPainter &canvas, bool footer) const;

    // Layout (screen pixels, before scrolling) and the stretch of text the page holds.
    int FOuterTop = 0, FOuterHeight = 0;
    int FStartLine = 0, FStartChar = 0, FEndLine = INT_MAX, FEndChar = INT_MAX;
    // Display rows the page holds.
    int FRows = 0;

private:
    friend class TEasyHeader;
    void changed();
    void repaint();
    TEasyPages *FPages;
    int FUpdateCount = 0;
    int FPageWidth = 0, FPageHeight = 0;
    TEasyPageSize FPageSize = TEasyPageSize::psLetter;
    TEasyPageOrientation FOrientation = TEasyPageOrientation::pgPortrait;
    int FLeftIndent = 24, FTopIndent = 24, FRightIndent = 24, FBottomIndent = 24;
    int FLeftGutterWidth = 64, FTopGutterHeight = 24;
    std::unique_ptr<TEasyHeader> FHeader, FFooter;
    bool FPaintHeader = true, FPaintFooter = true;
};

class TEasyPages {
public:
    explicit TEasyPages(TEasyPagesHost *host = nullptr);
    ~TEasyPages();

    int Count() const { return int(FItems.size()); }
    TEasyPage *Items(int i) const { return FItems[size_t(i)].get(); }
    TEasyPage *DefaultPage() const { return Items(0); }
    TEasyPage *Add();
    TEasyPagesHost *Host() const { return FHost; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The page holding a text position (character, line) or a pixel position in the view.
    int GetPageIndexAt(QPoint p, bool textLines);
    TEasyPage *GetPageAt(QPoint p, bool textLines);
    void LayoutPage(int index, bool computeLines);
    // Forget the layout from this page on.
    void PageChanged(int index);
    void RemoveTrailingPages();
    int ChangedPageIndex() const { return FChangedPageIndex; }
    // Lays pages out (adding them) until the document's end; returns the page count.
    int LayoutAll();
    // The total height of the laid-out pages in page layout.
    int TotalHeight() const;
    // The rows page index holds: its text height in rows of the host's line height.
    int RowsOnPage(int index) const { return linesOnPage(*Items(index)); }
    void Refresh();

private:
    friend class TEasyPage;
    bool holds(int index, QPoint p, bool textLines) const;
    bool before(int index, QPoint p, bool textLines) const;
    // The page ends where the document ends.
    bool endsDocument(int index) const;
    void setPageStart(int index);
    int linesOnPage(const TEasyPage &page) const;
    TEasyPagesHost *FHost;
    std::vector<std::unique_ptr<TEasyPage>> FItems;
    int FUpdateCount = 0;
    int FCachedPageIndex = -1;
    int FChangedPageIndex = 0;
};

} // namespace editor
