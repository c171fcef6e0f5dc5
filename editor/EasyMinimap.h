#pragma once
// The miniature of the document at the right edge of an editor: two pixel rows per display
// row, one pixel per character, kept in a 32-bit picture that is redrawn only for the lines
// marked as changed. The rows the window shows are marked by a lighter or darker overlay.

#include "platform/ColorPalette.h"

#include <QImage>

#include <cstdint>

namespace editor {

using platform::TColor;

// What the minimap needs of the editor that owns it.
class TEasyMinimapHost {
public:
    virtual ~TEasyMinimapHost() = default;
    virtual bool MinimapEnabled() const = 0; // eoMinimap on and not page layout
    virtual int MinimapClientWidth() const = 0;
    virtual int MinimapDefaultCharWidth() const = 0;
    virtual int MinimapMaxVisibleLine() const = 0; // last display row
    virtual int MinimapRowsShown() const = 0;      // text rows the window shows
    virtual int MinimapWindowLine() const = 0;     // first shown display row
    virtual void MinimapSetWindowLine(int row) = 0;
    virtual bool MinimapHorzScrollShown() const = 0;
};

class TEasyEditorMinimap {
public:
    explicit TEasyEditorMinimap(TEasyMinimapHost *owner, int dpi = 0);

    // Width 100 at 96 dots per inch, scaled with the screen otherwise; all lines pending.
    void InitDefaultValues(int dpi = 0);
    int GetWidth() const;
    int GetFullWidth() const;
    int Width() const { return FWidth; }
    void SetWidth(int w);
    int Height() const { return FHeight; }
    void SetHeight(int h);
    int ShadowWidth() const { return FShadowWidth; }
    int PaddingWidth() const { return FPaddingWidth; }

    int TopLine() const { return FTopLine; }
    void SetTopLine(int v) { FTopLine = v; }
    // Display rows the picture holds (two pixel rows each).
    int PictureRows() const { return (FHeight + 1) / 2; }
    // Moves the picture's pixels so that its first row shows display row `top`, keeping
    // what is still in view; [firstStale, endStale) are the picture rows left to redraw
    // (everything when the picture held nothing usable).
    void ScrollPicture(int top, int &firstStale, int &endStale);
    // How many picture rows a redraw with its first row at `top` paints again for the
    // scroll (all of them when the picture is dropped); lines an edit invalidated aside.
    int StaleRows(int top) const;
    // The picture's rows no longer match any display row (width, height or everything
    // invalidated).
    void DropPicture() { FPictureTop = -1; }
    bool HasPicture() const { return FPictureTop >= 0; }
    int PixelYToLine(int y) const;

    QImage &Bitmap() { return FBitmap; }
    QImage &GetPageBitmap(int w, int h);
    const QImage &ShadowBitmap() const { return FShadowBitmap; }
    // Rebuilds the shadow strip when the colour or the shadow's visibility changed; true
    // when it was rebuilt.
    bool RefreshShadowBitmap(TColor color);

    void BeginDrag(int y);
    void DragPage(int y);
    int DragStartTopLine() const { return FDragStartTopLine; }

    // Lines to redraw into the picture; -1 each when nothing is pending.
    void InvalidateLines(int from, int to);
    void ResetInvalidated() { FInvalidatedLinesStart = FInvalidatedLinesEnd = -1; }
    int InvalidatedLinesStart() const { return FInvalidatedLinesStart; }
    int InvalidatedLinesEnd() const { return FInvalidatedLinesEnd; }

    double PageLightness() const { return FPageLightness; }
    void SetPageLightness(double v) { FPageLightness = v; }

    void Assign(const TEasyEditorMinimap &other) { FBitmap = other.FBitmap.copy(); }

private:
    TEasyMinimapHost *FOwner;
    int FWidth = 100, FHeight = 0;
    QImage FBitmap;
    QImage FShadowBitmap;
    TColor FShadowBitmapCol = 0;
    bool FShadowVisible = false;
    int FTopLine = 0;
    int FPictureTop = -1; // display row at the picture's first row; -1: nothing drawn
    QImage FPageBitmap;
    double FPageLightness = 0.95;
    int FDragStartTopLine = 0, FDragStartY = 0;
    int FInvalidatedLinesStart = 0, FInvalidatedLinesEnd = INT32_MAX;
    int FShadowWidth = 3, FPaddingWidth = 2;
};

// The overlay's lightness for a hover that started (or ended) elapsedMs ago.
double MinimapLightness(bool hovering, qint64 elapsedMs, bool pressedOnPage);

} // namespace editor
